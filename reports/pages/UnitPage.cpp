/*
 * Holds a report page: its size and paper properties, an owned list of items, and the means to
 * draw, copy, store and search them. List order is drawing order, so the last item lies on top and
 * is hit first. Page sizes and item positions are in millimetres and become pixels through
 * FPageRect, which has to be set before drawing or converting. Size, paper and orientation are
 * properties whose change handlers call one another, with FSizingPaper stopping the circle. An
 * index of item names is kept in step with the list, or marked stale and rebuilt when next asked.
 */
#include "reports/pages/UnitPage.h"

#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace PageImpl {

// Millimetres to pixels truncate toward zero. Values no target can show
// (a damaged size, a page of no width) stay within int instead of
// overflowing.
int Trunc(double v)
{
    // Tested first because clamping does not remove a NaN, and converting one to int is undefined.
    if (std::isnan(v))
        return 0;
    constexpr double limit = 1 << 30;
    // Clamped before the cast, which is undefined for values outside int: 12.9 gives 12, -12.9
    // gives -12 and 1e12 gives 1073741824. The limit leaves room for callers to add the page's
    // left or top edge.
    return static_cast<int>(std::clamp(std::trunc(v), -limit, limit));
}

// A page or grid of absurd size must not keep the painter busy for ever.
constexpr int MaxGridLines = 10000;

const QString KPageWidth = QStringLiteral("PageWidth");
const QString KPageHeight = QStringLiteral("PageHeight");
const QString KPageType = QStringLiteral("PageType");
const QString KPageOrientation = QStringLiteral("PageOrientation");
const QString KPaperSize = QStringLiteral("PaperSize");
const QString KBatchColumnsPerPage = QStringLiteral("BatchColumnsPerPage");

TProperty *AddPageProperty(TPropertyList &list, const QString &name, TPropertyKind kind, const QVariant &value,
                           const QStringList &options = {})
{
    TProperty *p = list.Add(name, kind, value, options);
    p->SetCaption(PropertyCaption(name));
    return p;
}

// The printer's orientation as a page orientation: 1 portrait, 2 landscape.
int PrinterPageOrientation()
{
    // The printer counts from 0 and the page from 1, because 0 on the page means that the printer
    // decides.
    switch (PrinterOrientation()) {
    case 0: return 1;
    case 1: return 2;
    default: throw EPageError(LoadResStringCached(SInvalidPageOrientation));
    }
}

// A 1-pixel line from (x0, y0) up to but not including (x1, y1), for
// horizontal and vertical lines as the Windows canvas draws them.
void LineTo(QPainter &p, int x0, int y0, int x1, int y1)
{
    // QPainter draws both end points, so the end is pulled back by one: 10 to 20 covers 10 to 19,
    // and 20 to 10 covers 20 down to 11. A line of no length, or a slanting one, draws nothing.
    if (x0 == x1 && y0 != y1)
        p.drawLine(x0, y0, x0, y1 > y0 ? y1 - 1 : y1 + 1);
    else if (y0 == y1 && x0 != x1)
        p.drawLine(x0, y0, x1 > x0 ? x1 - 1 : x1 + 1, y0);
}

// Sets a flag for the length of a block and puts the former value back, also when an exception
// leaves the block. Restoring the old value instead of false lets guards on one flag nest.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool &flag) : FFlag(flag), FOld(flag) { flag = true; }
    ~TFlagGuard() { FFlag = FOld; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &FFlag;
    bool FOld;
};

} // namespace PageImpl

QString PageTypeName(int index)
{
    switch (index) {
    case 0: return LoadResStringCached(SPageTypeOpening);
    case 1: return LoadResStringCached(SPageTypeInner);
    case 2: return LoadResStringCached(SPageTypeClosing);
    default: return QString();
    }
}

QString OrientationName(int index)
{
    // The index is the stored orientation value that GetOrientation interprets.
    switch (index) {
    case 0: return LoadResStringCached(SOrientationDefault);
    case 1: return LoadResStringCached(SOrientationPortrait);
    case 2: return LoadResStringCached(SOrientationLandscape);
    default: return QString();
    }
}

QString AlignmentName(int index)
{
    // Three rows of three: the index is row * 3 + column, so 5 is middle right. PlaceRectInAnchor
    // uses the same numbering.
    static constexpr const TResStringRec *names[AlignmentCount] = {
        &SAlignTopLeft,    &SAlignTopMiddle,    &SAlignTopRight,   &SAlignMiddleLeft, &SAlignMiddleMiddle,
        &SAlignMiddleRight, &SAlignBottomLeft, &SAlignBottomMiddle, &SAlignBottomRight};
    if (index < 0 || index >= AlignmentCount)
        return QString();
    return LoadResStringCached(*names[index]);
}

// Puts a box of w by h at one of nine places in b; a box larger than b sticks out. Centred
// directions use half the size on both sides, so an odd size comes out one pixel smaller: w = 5
// centred in 0 to 100 gives 48 to 52. An unknown alignment gives a default rectangle.
TPixelRect PlaceRectInAnchor(int alignment, const TPixelRect &b, int w, int h)
{
    const int cx = b.Left + (b.Right - b.Left) / 2;
    const int cy = b.Top + (b.Bottom - b.Top) / 2;
    const int hw = w / 2;
    const int hh = h / 2;
    switch (alignment) {
    case 0: return {b.Left, b.Top, b.Left + w, b.Top + h};
    case 1: return {cx - hw, b.Top, cx + hw, b.Top + h};
    case 2: return {b.Right - w, b.Top, b.Right, b.Top + h};
    case 3: return {b.Left, cy - hh, b.Left + w, cy + hh};
    case 4: return {cx - hw, cy - hh, cx + hw, cy + hh};
    case 5: return {b.Right - w, cy - hh, b.Right, cy + hh};
    case 6: return {b.Left, b.Bottom - h, b.Left + w, b.Bottom};
    case 7: return {cx - hw, b.Bottom - h, cx + hw, b.Bottom};
    case 8: return {b.Right - w, b.Bottom - h, b.Right, b.Bottom};
    default: return {};
    }
}

// ---------------------------------------------------------------------------

TPage::TPage()
{
    using namespace PageImpl;
    FItems.reserve(16);
    const bool landscape = PrinterOrientation() == 1;
    TProperty *width = AddPageProperty(FProperties, KPageWidth, pkLength, PageWidthMm(landscape));
    TProperty *height = AddPageProperty(FProperties, KPageHeight, pkLength, PageHeightMm(landscape));
    QStringList types, orientations, papers;
    for (int i = 0; i < 3; ++i) {
        types << ::PageTypeName(i);
        orientations << OrientationName(i);
    }
    for (int i = 0; i < PaperSizeCount; ++i)
        papers << ::PaperSizeName(i);
    TProperty *type = AddPageProperty(FProperties, KPageType, pkList, QVariant(), types);
    TProperty *orientation = AddPageProperty(FProperties, KPageOrientation, pkList, QVariant(), orientations);
    TProperty *paper = AddPageProperty(FProperties, KPaperSize, pkList, QVariant(), papers);
    TProperty *columns = AddPageProperty(FProperties, KBatchColumnsPerPage, pkInteger, QVariant());

    // One dimension changes at a time, so the other's old value is its present one. The handlers
    // capture this, which ties them to the page at its present address.
    width->OnChanged = [this](TProperty &, const QVariant &old) { PageSizeChanged(VariantAsFloat(old), PageHeight()); };
    height->OnChanged = [this](TProperty &, const QVariant &old) { PageSizeChanged(PageWidth(), VariantAsFloat(old)); };
    // Storing the same paper again does nothing, which ends the chain in which a size change looks
    // up the paper and the paper sets the size.
    paper->OnChanged = [this](TProperty &p, const QVariant &old) {
        if (p.GetAsInteger() != VariantAsInteger(old))
            ApplyPaperSize();
    };
    orientation->OnChanged = [this](TProperty &p, const QVariant &old) {
        if (p.GetAsInteger() != VariantAsInteger(old))
            OrientationChanged(VariantAsInteger(old));
    };

    columns->SetAsInteger(1);
    paper->SetAsInteger(1);
    type->SetAsInteger(0);
    orientation->SetAsInteger(0);
    // Storing the defaults does not count as a change to the page's properties.
    FProperties.Modified = false;
}

TPage::~TPage()
{
    // Items go first: their destructors may still look at the page.
    Clear();
}

TPageItem *TPage::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[static_cast<std::size_t>(index)].get();
}

int TPage::IndexOf(const TPageItem *item) const { return Names().PlaceOf(item, FItems); }

TPageItemNames &TPage::Names() const
{
    // Rebuilding is put off until someone asks, so adding many items costs one pass over the list
    // instead of an update per item.
    if (FNamesStale) {
        FNames.Clear();
        FNames.Reserve(static_cast<qsizetype>(FItems.size()));
        for (std::size_t i = 0; i < FItems.size(); ++i)
            FNames.Add(FItems[i].get(), FItems[i]->Name(), static_cast<int>(i));
        // Asked while copies are still being made (their names are not yet
        // theirs): made again once more when next asked.
        FNamesStale = FMakingCopies;
    }
    return FNames;
}

TPageItem *TPage::Adopt(std::unique_ptr<TPageItem> item)
{
    // The item must have been created for this page; from here on the list owns it and the
    // returned pointer is merely a view.
    Q_ASSERT(item && &item->Page() == this);
    FItems.push_back(std::move(item));
    TPageItem *added = FItems.back().get();
    // A copy is indexed once it holds its source's name (see Assign).
    if (!FMakingCopies && !FNamesStale)
        FNames.Add(added, added->Name(), Count() - 1);
    if (added->Selected())
        ++FSelectedCount;
    Modified = true;
    return added;
}

std::unique_ptr<TPageItem> TPage::Extract(int index)
{
    // Called for its range check, which throws before anything is changed.
    GetItem(index);
    auto item = std::move(FItems[static_cast<std::size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    if (!FNamesStale) {
        // The item leaves the index and the count before the caller receives it, so its
        // destruction can no longer affect either.
        FNames.Remove(item.get());
        FNames.PlacesChanged();
    }
    if (item->Selected())
        --FSelectedCount;
    Modified = true;
    return item;
}

// Extract has already taken the item off the page when the destructor runs.
void TPage::Delete(int index) { Extract(index).reset(); }

void TPage::Delete(TPageItem *item)
{
    const int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
}

void TPage::Move(int from, int to)
{
    GetItem(from);
    GetItem(to);
    if (from == to)
        return;
    auto item = std::move(FItems[static_cast<std::size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    // The target is the position after removal: in A B C D, moving 0 to 2 gives B C A D, with A at
    // index 2.
    FItems.insert(FItems.begin() + to, std::move(item));
    if (!FNamesStale)
        FNames.PlacesChanged();
    Modified = true;
}

void TPage::Clear()
{
    // The index goes first, at once, so that nothing an item stores while
    // being destroyed reaches an index that still lists it.
    FNames.Clear();
    FNamesStale = false;
    while (!FItems.empty()) {
        PrefetchAhead(Count() - 1, -1);
        // Taken from the end, so no remaining item has to shift.
        FItems.pop_back();
    }
    FSelectedCount = 0;
    Modified = true;
}

void TPage::ItemNameStored(const TPageItem &item)
{
    // A stale index needs no update, as its rebuild reads the present names.
    if (!FNamesStale)
        FNames.Rename(&item, item.Name());
}

void TPage::ItemSelectionChanged(const TPageItem &item, bool selected)
{
    // An item not yet adopted is left out here and counted by Adopt if it is selected by then.
    // Call this for real changes only, or the count drifts.
    if (Names().Contains(&item))
        FSelectedCount += selected ? 1 : -1;
}

TProperty &TPage::Property(const QString &name) const
{
    TProperty *p = FProperties.FindProperty(name);
    if (!p)
        throw EListError(QStringLiteral("Property \"%1\" not found").arg(name));
    return *p;
}

void TPage::SetGrid(bool value)
{
    FGrid = value;
    Modified = true;
}

void TPage::SetGridSpacing(double value)
{
    // DrawGrid advances by this value, so zero, negative, infinite and NaN spacings are ignored
    // and the old one stays.
    if (value > 0 && std::isfinite(value)) {
        FGridSpacing = value;
        Modified = true;
    }
}

double TPage::PageWidth() const { return Property(PageImpl::KPageWidth).GetAsFloat(); }
double TPage::PageHeight() const { return Property(PageImpl::KPageHeight).GetAsFloat(); }
int TPage::PageType() const { return Property(PageImpl::KPageType).GetAsInteger(); }
int TPage::PageOrientationValue() const { return Property(PageImpl::KPageOrientation).GetAsInteger(); }
int TPage::PaperSize() const { return Property(PageImpl::KPaperSize).GetAsInteger(); }
int TPage::BatchColumnsPerPage() const { return Property(PageImpl::KBatchColumnsPerPage).GetAsInteger(); }

// ---- Page size ------------------------------------------------------------

void TPage::PageSizeChanged(double oldWidth, double oldHeight)
{
    const double w = PageWidth();
    const double h = PageHeight();
    // A size set again as it was (every copy and load applies its paper
    // size) moves nothing: the items are left as they are.
    if (w != oldWidth || h != oldHeight)
        for (const auto &item : FItems)
            item->Relayout(oldWidth, oldHeight, w, h);
    // Looks up the paper that fits a size set by hand, in tenths of a millimetre: 210 by 297 is
    // searched as 2100 by 2970. Skipped while ApplyPaperSize is itself setting the size, when
    // width and height may not belong together yet.
    if (!FSizingPaper)
        Property(PageImpl::KPaperSize)
            .SetAsInteger(FindPaperSize(RoundHalfAway(static_cast<long double>(w) * 10),
                                        RoundHalfAway(static_cast<long double>(h) * 10)));
}

void TPage::OrientationChanged(int oldValue)
{
    // A custom page has no table size to turn, so its own sides are exchanged, provided the
    // effective orientation really changes. From default on a portrait printer to landscape, 100
    // by 150 becomes 150 by 100; to portrait it stays.
    if (PaperSize() == 0) {
        const int before = oldValue == 0 ? PageImpl::PrinterPageOrientation() : oldValue;
        if (before != GetOrientation()) {
            const double w = PageWidth();
            const double h = PageHeight();
            Property(PageImpl::KPageWidth).SetAsFloat(h);
            Property(PageImpl::KPageHeight).SetAsFloat(w);
        }
    }
    ApplyPaperSize();
}

int TPage::GetOrientation() const
{
    const int o = PageOrientationValue();
    if (o == 1 || o == 2)
        return o;
    if (o == 0)
        return PageImpl::PrinterPageOrientation();
    throw EPageError(LoadResStringCached(SInvalidPageOrientation));
}

void TPage::ApplyPaperSize()
{
    // Width and height are set one after the other, and each triggers PageSizeChanged; the guard
    // keeps the half-changed pair from choosing another paper.
    PageImpl::TFlagGuard sizing(FSizingPaper);
    const int index = PaperSize();
    double w = 0;
    double h = 0;
    if (index == 1) {
        w = PrinterPaperWidthMm();
        h = PrinterPaperHeightMm();
    } else if (index >= 2 && index < PaperSizeCount) {
        // The table holds tenths of a millimetre for upright paper; landscape exchanges the sides
        // below, so 210 by 297 becomes 297 by 210.
        w = PaperSizeWidth(index) / 10.0;
        h = PaperSizeHeight(index) / 10.0;
    } else {
        return; // Custom, or a size no table holds: the page keeps its own
    }
    switch (GetOrientation()) {
    case 1:
        Property(PageImpl::KPageWidth).SetAsFloat(w);
        Property(PageImpl::KPageHeight).SetAsFloat(h);
        break;
    case 2:
        Property(PageImpl::KPageWidth).SetAsFloat(h);
        Property(PageImpl::KPageHeight).SetAsFloat(w);
        break;
    default:
        throw EPageError(LoadResStringCached(SInvalidPageOrientation));
    }
}

// ---- Copy and XML ---------------------------------------------------------

void TPage::Assign(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TPage *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotAssignPage));
    // Clear would otherwise destroy the items about to be copied.
    if (src == this)
        return;
    BaseFolder = src->BaseFolder;
    PlaceholderMode = src->PlaceholderMode;
    PageNumber = src->PageNumber;
    BatchList = src->BatchList;
    FProperties.CopyValues(src->FProperties);
    Materialised = src->Materialised;
    TemplateIndex = src->TemplateIndex;
    FirstBatchIndex = src->FirstBatchIndex;
    LastBatchIndex = src->LastBatchIndex;
    FlashPhase = src->FlashPhase;
    Clear();
    FItems.reserve(src->FItems.size());
    // Indexed when first asked, also after a failed copy.
    FNamesStale = true;
    {
        PageImpl::TFlagGuard copying(FMakingCopies);
        for (int i = 0; i < src->Count(); ++i) {
            src->PrefetchAhead(i, 1);
            const TPageItem &item = *src->FItems[static_cast<std::size_t>(i)];
            // The new item joins this page while being created, before it has its source's name;
            // that is why indexing waits until the copies are done.
            TPageItem *copy = CreatePageItem(item.ClassName(), *this);
            copy->Assign(item);
        }
    }
    // A page on the printer's paper takes the size of the present printer, and the copied items
    // are laid out again if that differs.
    ApplyPaperSize();
    // Comes last because the steps above set the modified flags; a fresh copy counts as unchanged.
    ClearModified();
}

void TPage::SaveToXml(TGmXmlNodeList &nodes, bool selectedOnly) const
{
    // A selection is saved without page properties, so loading it into another page leaves that
    // page's size alone.
    if (!selectedOnly)
        FProperties.SaveToXml(nodes.AddElement(QStringLiteral("Properties"))->Children());
    TGmXmlNodeList &items = nodes.AddElement(QStringLiteral("PageItems"))->Children();
    for (const auto &item : FItems) {
        if (selectedOnly && !item->Selected())
            continue;
        TGmXmlNode *node = items.AddElement(QStringLiteral("PageItem"));
        node->Children().AddElement(QStringLiteral("PageItemType"))->SetAsString(item->ClassName());
        item->SaveToXml(node->Children().AddElement(QStringLiteral("PageItemDetails"))->Children());
    }
}

void TPage::LoadFromXml(const TGmXmlNodeList &nodes, bool clearFirst, bool selectNew)
{
    if (clearFirst)
        Clear();
    // The former selection is dropped so that just the loaded items end up selected.
    if (selectNew)
        for (const auto &item : FItems)
            item->SetSelected(false);
    const TGmXmlNode *properties = nodes.FindByName(QStringLiteral("Properties"));
    // Properties are loaded before the items, so the items arrive on a page that already has the
    // stored size.
    if (!properties->IsMissing())
        FProperties.LoadFromXml(properties->Children());
    const TGmXmlNode *items = nodes.FindByName(QStringLiteral("PageItems"));
    FItems.reserve(FItems.size() + static_cast<std::size_t>(items->Children().Count()));
    if (!FNamesStale)
        FNames.Reserve(static_cast<qsizetype>(FItems.size()) + items->Children().Count());
    for (const TGmXmlNode *node : items->Children()) {
        const QString type = node->Children().FindByName(QStringLiteral("PageItemType"))->GetAsString();
        TPageItem *item = CreatePageItem(type, *this);
        item->SetSelected(selectNew);
        item->LoadFromXml(node->Children().FindByName(QStringLiteral("PageItemDetails"))->Children(), !clearFirst);
    }
    ApplyPaperSize();
}

// ---- Drawing --------------------------------------------------------------

void TPage::Draw(QPainter &painter, const QRect &rect)
{
    SetCanvas(&painter);
    SetPageRect(TPixelRect::FromQRect(rect));
    Draw();
    SetCanvas(nullptr); // the painter ends with the caller's drawing
}

void TPage::Draw()
{
    if (!FCanvas)
        return;
    FillPixelRect(*FCanvas, FPageRect, Qt::white);
    if (FGrid)
        DrawGrid();
    for (const auto &item : FItems)
        item->Draw();
    // The footer covers items beneath it, and the selection marks follow in a pass of their own so
    // that neither items nor footer hide them.
    if (Footer)
        DrawFooter();
    for (const auto &item : FItems)
        item->DrawSelection();
}

void TPage::DrawGrid()
{
    QPainter &p = *FCanvas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 is one pixel wide at any scale.
    p.setPen(QPen(QColor(192, 192, 192), 0, Qt::SolidLine));
    FillPixelRect(p, FPageRect, Qt::white);
    const double w = PageWidth();
    const double h = PageHeight();
    const double s = FGridSpacing;
    int n = 0;
    // Both edges are included: a width of 210 with spacing 5 gives 43 lines. The counter ends the
    // loop when the spacing is tiny compared with the page.
    for (double x = 0; x <= w && n < PageImpl::MaxGridLines; x += s, ++n)
        PageImpl::LineTo(p, MmToPixelX(x), MmToPixelY(0), MmToPixelX(x), MmToPixelY(h));
    n = 0;
    for (double y = 0; y <= h && n < PageImpl::MaxGridLines; y += s, ++n)
        PageImpl::LineTo(p, MmToPixelX(0), MmToPixelY(y), MmToPixelX(w), MmToPixelY(y));
    p.restore();
}

void TPage::DrawFooter()
{
    QPainter &p = *FCanvas;
    p.save();
    QFont font(LoadResStringCached(SFooterFont));
    // Eight points in pixels, at least 1: about 96 pixels per inch give 10.67, cut to 10.
    font.setPixelSize(std::max(1, PageImpl::Trunc(std::max(1.0, PixelsPerInch() * 8 / 72))));
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const QFontMetrics metrics = p.fontMetrics();
    const QString title = LoadResStringCached(SFooterTitle);
    const QString address = LoadResStringCached(SFooterAddress);
    const int yf = MmToPixelY(PageHeight() - 10);
    const int xc = MmToPixelX(PageWidth() / 2);
    const int lineHeight = metrics.height();
    // The white box is as wide as the longer line plus two letters W, which leaves a margin on
    // both sides.
    const int box = std::max(metrics.horizontalAdvance(title + u"WW"), metrics.horizontalAdvance(address + u"WW"));
    FillPixelRect(p, {xc - box / 2, yf - lineHeight, xc + box / 2, yf + lineHeight}, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawText(xc - metrics.horizontalAdvance(title) / 2, yf - lineHeight + metrics.ascent(), title);
    p.drawText(xc - metrics.horizontalAdvance(address) / 2, yf + metrics.ascent(), address);
    p.restore();
}

// ---- Layout ---------------------------------------------------------------

void TPage::CompletePage()
{
    static std::atomic<quint64> passes{0};
    const quint64 outer = FCompletionPass;
    // The counter is shared by all pages, so a pass has a number of its own. The former number is
    // put back afterwards, also on an exception, so a pass started inside another does not disturb
    // the outer one.
    FCompletionPass = ++passes;
    try {
        // Count is read again at each turn, so items appended while the pass runs are completed
        // too.
        for (int i = 0; i < Count(); ++i) {
            PrefetchAhead(i, 1);
            FItems[static_cast<std::size_t>(i)]->CompletePage();
        }
    } catch (...) {
        FCompletionPass = outer;
        throw;
    }
    FCompletionPass = outer;
}

void TPage::ResetPages()
{
    for (int i = 0; i < Count(); ++i) {
        PrefetchAhead(i, 1);
        FItems[static_cast<std::size_t>(i)]->ResetPages();
    }
}

void TPage::PrefetchAhead(int index, int direction) const
{
    // A page of many items is far larger than the caches, and its items lie
    // wherever the heap put them: the item two steps ahead is fetched first,
    // its properties once it has come (they are found through it).
    constexpr int step = 4;
    const int item = index + 2 * step * direction;
    const int properties = index + step * direction;
    // At index 10 going forward this fetches item 18 and, below, the properties of item 14; going
    // backward items 2 and 6. Near the ends of the list the checks skip what does not exist.
    if (item >= 0 && item < Count())
        __builtin_prefetch(FItems[static_cast<std::size_t>(item)].get());
    if (properties >= 0 && properties < Count())
        FItems[static_cast<std::size_t>(properties)]->Properties().Prefetch();
}

bool TPage::AllComplete() const
{
    // True for a page without items.
    return std::all_of(FItems.begin(), FItems.end(), [](const auto &item) { return item->Complete; });
}

// ---- Conversions ----------------------------------------------------------

int TPage::MmToPixelX(double x) const
{
    // Truncated before the left edge is added, so the rounding does not depend on where the page
    // lies: with 794 pixels for 210 mm and a left edge of 20, 100 mm gives 378 + 20 = 398.
    return PageImpl::Trunc(x * (FPageRect.Width() / PageWidth())) + FPageRect.Left;
}

int TPage::MmToPixelY(double y) const
{
    return PageImpl::Trunc(y * (FPageRect.Height() / PageHeight())) + FPageRect.Top;
}

// Not rounded, and so not an exact inverse of MmToPixelX: pixel 398 of that example gives about
// 99.97 mm.
double TPage::PixelToMmX(double px) const { return (px - FPageRect.Left) / (FPageRect.Width() / PageWidth()); }
double TPage::PixelToMmY(double py) const { return (py - FPageRect.Top) / (FPageRect.Height() / PageHeight()); }

TPixelRect TPage::MmRectToPixels(double left, double top, double width, double height) const
{
    const double sx = FPageRect.Width() / PageWidth();
    const double sy = FPageRect.Height() / PageHeight();
    using PageImpl::Trunc;
    // The far edges are converted, not the sizes, so neighbours meet without a gap: at 1.5 pixels
    // per mm, 1 to 2 mm gives 1 to 3 and 2 to 3 mm gives 3 to 4.
    return {Trunc(left * sx) + FPageRect.Left, Trunc(top * sy) + FPageRect.Top,
            Trunc((left + width) * sx) + FPageRect.Left, Trunc((top + height) * sy) + FPageRect.Top};
}

// Taken from the vertical scale: 1123 pixels for 297 mm make about 96.
double TPage::PixelsPerInch() const { return FPageRect.Height() / PageHeight() * 25.4; }

// ---- Designer -------------------------------------------------------------

int TPage::ItemAt(int x, int y) const
{
    // Searched from the end because later items are drawn over earlier ones.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<std::size_t>(i)]->HitTest(x, y) != 0)
            return i;
    return -1;
}

int TPage::SelectedCount() const { return FSelectedCount; }

TPageItem *TPage::LastSelected() const
{
    TPageItem *last = nullptr;
    // The highest selection order wins; on a tie the item earlier in the list is kept. Null when
    // nothing is selected.
    for (const auto &item : FItems)
        if (item->Selected() && (!last || item->SelectionOrder() > last->SelectionOrder()))
            last = item.get();
    return last;
}

void TPage::SelectItem(TPageItem *item)
{
    // The kept count spares the walk through the items when nothing is selected. A null item
    // simply clears the selection.
    if (SelectedCount() > 0)
        for (const auto &i : FItems)
            i->SetSelected(false);
    if (item)
        item->SetSelected(true);
}

void TPage::StoreDragOrigin()
{
    for (const auto &item : FItems) {
        item->DragLeft = item->Left();
        item->DragTop = item->Top();
    }
}

QString TPage::UniqueItemName(const QString &prefix) const
{
    // One more than the highest number after the prefix; names whose rest
    // is no number, or a number below 1, leave it at 1.
    return prefix + QString::number(Names().HighestNumber(prefix) + 1);
}

int TPage::IndexOfName(const QString &name) const { return Names().FirstNamed(name, FItems); }

bool TPage::IsModified() const
{
    // A change can be noted in three places: on the page, in its properties and in those of its
    // items. ClearModified has to reset the same three.
    return Modified || FProperties.Modified ||
           std::any_of(FItems.begin(), FItems.end(), [](const auto &i) { return i->Properties().Modified; });
}

void TPage::ClearModified()
{
    Modified = false;
    FProperties.Modified = false;
    for (const auto &item : FItems)
        item->Properties().Modified = false;
}
