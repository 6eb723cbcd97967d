#pragma once
// A report: an ordered list of pages. A template read from and written to a
// ".tsr" file, or the output pages laid out from one.
//
// File: <Report><ReadOnly>0|1</ReadOnly><Pages><Page>...page XML...</Page>
// ...</Pages></Report>, lengths always in millimetres. Reading never writes
// the file; a file that ends inside an element, or whose pages cannot be
// read, raises with a message naming the place.
#include "core/files/UnitFileReport.h"
#include "platform/UnitException.h"
#include "platform/UnitResString.h"
#include "reports/pages/UnitPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TGmXmlNodeList;

inline constexpr TResStringRec SReportFileCut{
    30150, "SReportFileCut", "The report file is damaged: the element \"%1\" is not closed."};
inline constexpr TResStringRec SReportPageDamaged{30151, "SReportPageDamaged", "Page %1: %2"};

// A report file that cannot be read as a whole.
class EReportError : public Exception
{
public:
    using Exception::Exception;
};

class TReport : public TFileReport
{
public:
    TReport();
    ~TReport() override;
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    QString ReportName; // file name without folder and extension
    bool ReadOnly = false;
    QByteArray SavedDeviceMode; // the printer set-up's copy; not stored or copied

    void Clear();
    TPage *AddPage();
    TPage *InsertPage(int index);
    void DeletePage(int index);
    // Raises EListError for an index outside the list.
    TPage *GetPage(int index) const;
    TPage *operator[](int index) const { return GetPage(index); }
    int Count() const { return static_cast<int>(FPages.size()); }
    void MovePage(int from, int to);
    int IndexOf(const TPage *page) const;

    void SaveToXml(TGmXmlNodeList &nodes) const;
    // Clears, then reads what the nodes hold. An unknown item class or a
    // picture that does not decode raises "Page n: ..." (the pages read so
    // far stay).
    void LoadFromXml(const TGmXmlNodeList &nodes);
    void LoadFromFile(const QString &fileName) override;
    void SaveToFile(const QString &fileName) override;
    // Another report: name, read-only flag and copies of its pages. Other
    // sources change nothing.
    void Assign(const TFileReport &source) override;

    void Renumber();
    void SetBaseFolder(const QString &folder);

    // ---- Layout (this report holds the output pages of a template) ----
    // Every template page repeated until its items are complete; only every
    // CheckpointInterval-th output page gets its items, the others only
    // their page properties until MaterialisePages.
    static constexpr int CheckpointInterval = 100;
    void Expand(TReport &Template);
    // Gives output pages first..last (0-based, inclusive) their items.
    void MaterialisePages(TReport &Template, int first, int last);

    // ---- Outputs (reports/UnitReportOutput.cpp) ----
    // Each replays the layout from the template on two scratch pages. A
    // failure raises EReportOutputError (or the drawing's own error) and
    // leaves no unfinished file behind.
    void ExportPdf(TReport &Template, bool autoLaunch, const QString &fileName, const QString &title);
    void ExportJpegPages(TReport &Template, const QString &baseName, QStringList &fileList);
    void ExportRtf(TReport &Template, bool openAfterwards, const QString &fileName);
    // Pages fromPage..toPage (1-based) as one job on the current printer.
    void Print(TReport &Template, const QString &title, int fromPage, int toPage);
    // Output page index (materialised) on the clipboard as SVG and PNG.
    void CopyPageToClipboard(int index);

private:
    std::vector<std::unique_ptr<TPage>> FPages;
};

// Lets folder entries load, save and copy ".tsr" files through TReport.
// Called once at start-up (and by tests).
void RegisterReportFileModel();

// The first element of a parsed document left open, or null: a document
// that ends inside an element was cut short.
const class TGmXmlNode *OpenElementAtEnd(const TGmXmlNodeList &nodes);
