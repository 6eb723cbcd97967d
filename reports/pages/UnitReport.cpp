/*
 * Keeps a report's pages in order and moves them between memory and XML files. LoadFromFile parses
 * the document, checks that it is whole and is a report, and only then lets LoadFromXml replace
 * the pages; SaveToFile builds the full tree through SaveToXml before writing. The report owns its
 * pages, and the pointers it hands out are borrowed. Page numbers and base folders are not kept up
 * to date by the list operations, so Renumber and SetBaseFolder have to be called after changes.
 */
#include "reports/pages/UnitReport.h"

#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"

#include <QFileInfo>

namespace ReportImpl {

// Drops the folder and the last suffix only: "a/Daily.v2.tsr" gives "Daily.v2".
QString FileNameNoExt(const QString &fileName) { return QFileInfo(fileName).completeBaseName(); }

} // namespace ReportImpl

const TGmXmlNode *OpenElementAtEnd(const TGmXmlNodeList &nodes)
{
    // The parser's cursor is the innermost element still open; walk up to
    // the outermost one, which names the damage best.
    const TGmXmlNode *open = nodes.CurrentNode();
    // For a file that ends inside Report, Pages and Page this climbs from Page to Report.
    while (open && open->Parent())
        open = open->Parent();
    return open;
}

TReport::TReport() = default;
TReport::~TReport() { Clear(); }

void TReport::Clear() { FPages.clear(); }

// The pointer stays valid while the list grows or is reordered, because the vector moves the
// owning pointers and not the pages. It dies with DeletePage, Clear or a reload.
TPage *TReport::AddPage()
{
    FPages.push_back(std::make_unique<TPage>());
    return FPages.back().get();
}

TPage *TReport::InsertPage(int index)
{
    // An index equal to Count() is allowed here and appends, unlike in GetPage.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FPages.insert(FPages.begin() + index, std::make_unique<TPage>())->get();
}

void TReport::DeletePage(int index)
{
    // Called for its range check alone; erasing outside the vector would be undefined.
    GetPage(index);
    FPages.erase(FPages.begin() + index);
}

TPage *TReport::GetPage(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FPages[static_cast<std::size_t>(index)].get();
}

void TReport::MovePage(int from, int to)
{
    GetPage(from);
    // Both positions are checked before anything moves, so a bad index leaves the list as it was.
    GetPage(to);
    if (from == to)
        return;
    auto page = std::move(FPages[static_cast<std::size_t>(from)]);
    FPages.erase(FPages.begin() + from);
    // The index counts after the removal, so the page ends exactly at to. With A B C D, moving 0
    // to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    FPages.insert(FPages.begin() + to, std::move(page));
}

int TReport::IndexOf(const TPage *page) const
{
    for (std::size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i].get() == page)
            return static_cast<int>(i);
    return -1;
}

void TReport::SaveToXml(TGmXmlNodeList &nodes) const
{
    TGmXmlNode *report = nodes.AddElement(QStringLiteral("Report"));
    // ReportName is not written; a load takes it from the file name.
    report->Children().AddElement(QStringLiteral("ReadOnly"))->SetAsBoolean(ReadOnly);
    TGmXmlNodeList &pages = report->Children().AddElement(QStringLiteral("Pages"))->Children();
    for (const auto &page : FPages)
        page->SaveToXml(pages.AddElement(QStringLiteral("Page"))->Children(), false);
}

void TReport::LoadFromXml(const TGmXmlNodeList &nodes)
{
    Clear();
    const TGmXmlNode *report = nodes.FindByName(QStringLiteral("Report"));
    ReadOnly = report->Children().FindByName(QStringLiteral("ReadOnly"))->GetAsBoolean();
    const TGmXmlNode *pages = report->Children().FindByName(QStringLiteral("Pages"));
    for (const TGmXmlNode *node : pages->Children()) {
        TPage *page = AddPage();
        try {
            page->LoadFromXml(node->Children(), true, false);
        } catch (const Exception &e) {
            // Which page; the message itself names the class or element.
            throw EReportError(LoadResStringCached(SReportPageDamaged).arg(Count()).arg(e.Message()));
        }
    }
}

void TReport::LoadFromFile(const QString &fileName)
{
    TGmXML doc;
    doc.LoadFromFile(fileName);
    ReportName = ReportImpl::FileNameNoExt(fileName);
    // Checked first, so that a cut file is reported by its open element; until LoadFromXml runs,
    // the pages held before are still there.
    if (const TGmXmlNode *open = OpenElementAtEnd(doc.Nodes()))
        throw EReportError(LoadResStringCached(SReportFileCut).arg(open->Name()));
    // An empty file, or one that is not a report, is no report of no pages.
    RequireTopElement(doc.Nodes(), u"Report", fileName);
    LoadFromXml(doc.Nodes());
}

void TReport::SaveToFile(const QString &fileName)
{
    TGmXML doc;
    SaveToXml(doc.Nodes());
    doc.SaveToFile(fileName);
    // Set after the write, so a save that raises leaves the old name.
    ReportName = ReportImpl::FileNameNoExt(fileName);
}

void TReport::Assign(const TFileReport &source)
{
    const auto *src = dynamic_cast<const TReport *>(&source);
    // Self-assignment has to stop here, since Clear would destroy the pages about to be copied.
    if (!src || src == this)
        return;
    Clear();
    ReportName = src->ReportName;
    ReadOnly = src->ReadOnly;
    for (const auto &page : src->FPages)
        AddPage()->Assign(*page);
}

void TReport::Renumber()
{
    // Numbers count from 1, so the page at index 0 becomes page 1.
    for (std::size_t i = 0; i < FPages.size(); ++i)
        FPages[i]->PageNumber = static_cast<int>(i) + 1;
}

void TReport::SetBaseFolder(const QString &folder)
{
    // Reaches only the pages present now; one added later needs another call.
    for (const auto &page : FPages)
        page->BaseFolder = folder;
}

void RegisterReportFileModel()
{
    // Each call of the factory makes a new, empty report that its caller owns.
    SetFileReportFactory([] { return std::make_unique<TReport>(); });
}
