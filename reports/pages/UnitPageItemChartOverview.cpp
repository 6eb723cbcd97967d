/*
 * Spreads a table of readings over as many output pages as it takes. Progress and Cursors hold the
 * place between pages: ResetPages rewinds them, Draw hands them to a view without changing them,
 * and CompletePage moves them on for the next page. Draw and CompletePage choose the layout by the
 * same test of BatchColumnsPerPage, because Progress counts batch rows in one layout and table
 * rows in the other.
 */
#include "reports/pages/UnitPageItemChartOverview.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QPainter>
#include <algorithm>

namespace PageItemChartOverviewImpl {

const TPageItemRegistration<TPageItemChartOverview> Registration(u"TPageItemChartOverview");

// The list owns the property; the pointer is returned so that the constructor can chain a caption
// or validator onto it.
TProperty *AddOverviewProperty(TPropertyList &list, const QString &name, TPropertyKind kind, const QVariant &value)
{
    TProperty *p = list.Add(name, kind, value);
    p->SetCaption(PropertyCaption(name));
    return p;
}

// Grid sizes stay within 1..1000 whatever is typed or read.
void GridRange(TProperty &, QVariant &value)
{
    // 0 becomes 1 and 5000 becomes 1000. CompletePage needs at least one row and column, or
    // Progress would stand still.
    value = std::clamp(VariantAsInteger(value), 1, 1000);
}

} // namespace PageItemChartOverviewImpl

TPageItemChartOverview::TPageItemChartOverview(TPage &page)
    : TPageItem(page), FView(std::make_unique<TChartLinearView>()),
      FMultiView(std::make_unique<TChartLinearViewMulti>())
{
    using PageItemChartOverviewImpl::AddOverviewProperty;
    TPropertyList &list = Properties();
    AddOverviewProperty(list, QStringLiteral("FontName"), pkFontName, QStringLiteral("Arial"));
    TProperty *size = AddOverviewProperty(list, QStringLiteral("CellFontSize"), pkInteger, 8);
    size->SetOptions(FontSizeOptions());
    AddOverviewProperty(list, QStringLiteral("CellColor"), pkBoolean, false)->SetCaption(LoadResStringCached(PropertyNames::SPropCellColour));
    AddOverviewProperty(list, QStringLiteral("ColumnsPerPage"), pkInteger, 5)->OnValidate =
        &PageItemChartOverviewImpl::GridRange;
    AddOverviewProperty(list, QStringLiteral("RowsPerPage"), pkInteger, 20)->OnValidate =
        &PageItemChartOverviewImpl::GridRange;
    AddOverviewProperty(list, QStringLiteral("ShowReadingSideTag"), pkBoolean, false);
    AddOverviewProperty(list, QStringLiteral("ShowReadingTag"), pkBoolean, false);
    AddOverviewProperty(list, QStringLiteral("ShowReadingNumber"), pkBoolean, true);
    SetUniqueName(LoadResStringCached(SChartOverviewPrefix));
    list.SortByName();
    // During construction this call reaches this class's own ResetPages, not an override in a
    // subclass.
    ResetPages();
}

TPageItemChartOverview::~TPageItemChartOverview() = default;

void TPageItemChartOverview::SizeCursors()
{
    const TBatchList *list = Page().BatchList;
    // Growing keeps the places already reached and starts added batches at row 0.
    Cursors.resize(list ? size_t(list->Count()) : 0, 0);
}

void TPageItemChartOverview::Assign(const TPersistent &source)
{
    TPageItem::Assign(source);
    const auto *src = dynamic_cast<const TPageItemChartOverview *>(&source);
    if (!src)
        return;
    Progress = src->Progress;
    if (const TBatchList *list = Page().BatchList) {
        // This page's list may differ in length from the source's: with 3 batches here and 2
        // cursors there, the third starts at 0.
        Cursors.assign(size_t(list->Count()), 0);
        for (size_t i = 0; i < Cursors.size() && i < src->Cursors.size(); ++i)
            Cursors[i] = src->Cursors[i];
    }
}

void TPageItemChartOverview::ResetPages()
{
    TPageItem::ResetPages();
    Progress = 0;
    if (const TBatchList *list = Page().BatchList)
        Cursors.assign(size_t(list->Count()), 0);
}

void TPageItemChartOverview::CopySettings(TChartLinearCells &view) const
{
    view.FontName = Property(QStringLiteral("FontName")).GetAsString();
    view.FontSize = Property(QStringLiteral("CellFontSize")).GetAsInteger();
    view.RowsPerPage = Property(QStringLiteral("RowsPerPage")).GetAsInteger();
    view.ColumnsPerPage = Property(QStringLiteral("ColumnsPerPage")).GetAsInteger();
    view.CellColor = Property(QStringLiteral("CellColor")).GetAsBoolean();
    view.ShowReadingTag = Property(QStringLiteral("ShowReadingTag")).GetAsBoolean();
    view.ShowReadingNumber = Property(QStringLiteral("ShowReadingNumber")).GetAsBoolean();
    view.ShowReadingSideTag = Property(QStringLiteral("ShowReadingSideTag")).GetAsBoolean();
}

void TPageItemChartOverview::Draw()
{
    // The base call precedes the early return, so the item is marked complete even without a
    // canvas or batch.
    TPageItem::Draw();
    TPage &page = Page();
    QPainter *canvas = page.Canvas();
    const TBatchItem *batch = GetBatch();
    if (!canvas || !batch)
        return;
    const QRect r = page.MmRectToPixels(Left(), Top(), Width(), Height()).ToQRect();
    const int ppi = RoundHalfAway(page.PixelsPerInch());
    if (page.BatchColumnsPerPage() < 2) {
        TChartLinearView &view = *FView;
        CopySettings(view);
        view.PixelsPerInch = ppi;
        view.Batch = batch;
        view.FirstRow = Progress;
        view.Draw(*canvas, r);
        // The view outlives this call, so it must not keep a pointer to a batch that may be gone
        // later.
        view.Batch = nullptr;
    } else {
        TChartLinearViewMulti &view = *FMultiView;
        CopySettings(view);
        view.PixelsPerInch = ppi;
        view.Batches = page.BatchList;
        view.SizeCursors();
        // The view gets its own copy of the cursors, so drawing does not move this item's place.
        for (size_t i = 0; i < view.Cursors.size() && i < Cursors.size(); ++i)
            view.Cursors[i] = Cursors[i];
        view.FirstBatch = GetBatchIndex();
        view.LastBatch = page.LastBatchIndex;
        view.StartNumber = Progress;
        view.Draw(*canvas, r);
        view.Batches = nullptr;
    }
}

void TPageItemChartOverview::CompletePage()
{
    TPageItem::CompletePage();
    TPage &page = Page();
    const int rows = Property(QStringLiteral("RowsPerPage")).GetAsInteger();
    const int columns = Property(QStringLiteral("ColumnsPerPage")).GetAsInteger();
    if (page.BatchColumnsPerPage() < 2) {
        const TBatchItem *batch = GetBatch();
        // With 20 rows, 5 columns and GetLastReadingRow() at 250, Progress goes 0, 100, 200; then
        // 300 < 250 fails, and both Progress and Complete stay as they are.
        if (batch && rows * columns + Progress < batch->GetLastReadingRow()) {
            Progress += rows * columns;
            Complete = false;
        }
        return;
    }
    const TBatchList *list = page.BatchList;
    if (!list)
        return;
    SizeCursors();
    if (list->AllTimeStamped()) {
        // Each step is one table row across all batches of the list. By time every step counts
        // towards Progress; in the other branch only a step that reports a reading does.
        for (int i = 0; i < rows; ++i) {
            TDateTime t = 0;
            TChartLinearViewMulti::StepByTime(*list, Cursors, t);
            ++Progress;
        }
    } else {
        for (int i = 0; i < rows; ++i) {
            bool reading = false;
            TChartLinearViewMulti::StepByReading(*list, Cursors, reading);
            if (reading)
                ++Progress;
        }
    }
    bool done = true;
    // Every batch of the list must be used up, even one outside the range being drawn. An empty
    // list is done at once. SizeCursors above makes the unchecked index valid.
    for (int b = 0; b < list->Count() && done; ++b)
        done = Cursors[size_t(b)] >= list->GetItem(b)->Rows;
    Complete = done;
}
