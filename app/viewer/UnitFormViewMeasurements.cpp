/*
 * Shows the readings of a batch file in a grid and turns what the user types into changed batch
 * files. SetBatchFile takes a shared file and LayoutGrid derives lines, columns and headers from
 * it; data cells are not filled, since drawing and the editor ask CellText, which reads the file.
 * An edit is made on a copy from EditCopy and handed to Commit, which makes the copy the held
 * file, lays the grid out again and then calls OnBatchChange. FUpdating keeps painting and cell
 * changes out while the grid is being rearranged, and column fitting and the move after a new
 * reading run later from the event queue.
 */
#include "app/viewer/UnitFormViewMeasurements.h"
#include "controls/misc/UnitBandedScrollBars.h"

#include "app/shell/UnitPrompts.h"
#include "app/viewer/UnitFormApplyOffset.h"
#include "app/viewer/UnitFormTagSeq.h"
#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitInplaceEdit.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/chdXPPanel.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitSettings.h"

#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ViewMeasurementsImpl {

constexpr int HeaderRowHeight = 48;
constexpr int ColumnCap = 135;

// Readings typed over range and under range.
constexpr double OverRangeValue = 2147483647.0;
constexpr double UnderRangeValue = -2147483647.0;

// Takes the set by value, so the caller's set stays as it was. With(Without(kind, drop), add)
// drops first and adds afterwards, so a type named in both lists ends up in the set.
TReadingTypeSet Without(TReadingTypeSet kind, std::initializer_list<TReadingType> drop)
{
    for (TReadingType t : drop)
        kind.Exclude(t);
    return kind;
}

TReadingTypeSet With(TReadingTypeSet kind, std::initializer_list<TReadingType> add)
{
    for (TReadingType t : add)
        kind.Include(t);
    return kind;
}

bool ShowTimeStamp()
{
    // Read again at each layout, so a changed setting shows the next time LayoutGrid runs.
    return Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->GetAsBoolean();
}

// The batches' rows hold the counted readings the header counts.
void RecountReadings(TBatchFile &file)
{
    for (int b = 0; b < file.Batches->Count(); ++b) {
        TBatchItem *batch = file.Batches->GetItem(b);
        batch->Readings = batch->CountedReadings();
    }
}

} // namespace ViewMeasurementsImpl

// ------------------------------------------------------------------ grid

void TMeasurementsStringGrid::ClearDataCells()
{
    // Only cells that were edited hold texts; the header row keeps its own,
    // and a cell open in the editor keeps what is being typed (leaving it
    // compares that text with what the cell showed).
    const bool editing = EditorMode();
    // Read before the deletion below, which empties the edited row as well, and put back at the
    // end.
    const QString open = editing ? Cells(Col(), Row()) : QString();
    std::vector<int> rows;
    // The row numbers are gathered first and the cells deleted afterwards, so the walk does not
    // run over lists that are being changed. Row 0 is left out because it holds the headers.
    Data().ForEachRow([&rows](int row, const TStringSparseList &) {
        if (row > 0)
            rows.push_back(row);
    });
    for (int row : rows)
        if (TStringSparseList *cells = Data().Row(row))
            cells->DeleteFrom(0);
    if (editing && Row() > 0)
        Data().EnsureRow(Row()).Put(Col(), open);
}

void TMeasurementsStringGrid::HoldEditText(int ACol, int ARow, const QString &text)
{
    // The text lasts until the next ClearDataCells, which keeps it only while the editor is still
    // open on that cell.
    if (ACol >= 0 && ARow >= 0)
        Data().EnsureRow(ARow).Put(ACol, text);
}

void TMeasurementsStringGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // The Type, Status and Tag columns of a single batch are drawn plainly,
    // with what the rows hold; the owner draws the rest.
    if (ACol >= 2 && ARow >= 1 && ColCount() == 5 && OnCellText) {
        Canvas().FillRect(ARect);
        Canvas().TextRect(ARect, ARect.left() + 2, ARect.top() + 2, OnCellText(ACol, ARow));
        return;
    }
    TBKStringGrid::DrawCell(ACol, ARow, ARect, AState);
}

// ------------------------------------------------------------------ form

TFormViewMeasurements::TFormViewMeasurements(QWidget *parent)
    : QWidget(parent), FormApplyOffset(std::make_unique<TFormApplyOffset>()),
      FormTagSeq(std::make_unique<TFormTagSeq>()), FFile(std::make_shared<TBatchFile>())
{
    using namespace ViewMeasurementsImpl;
    setObjectName(QStringLiteral("FormViewMeasurements"));
    PanelMeasurements = new QWidget(this);
    PanelMeasurements->setObjectName(QStringLiteral("PanelMeasurements"));
    auto *layout = new QVBoxLayout(PanelMeasurements);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelTagEntry = new TchdXPPanel(PanelMeasurements);
    PanelTagEntry->setObjectName(QStringLiteral("PanelTagEntry"));
    PanelTagEntry->setFixedHeight(69);
    {
        auto *strip = new QHBoxLayout(PanelTagEntry);
        for (const TResStringRec *text : {&ViewerTexts::SCalibrate, &ViewerTexts::SSetSeqTag})
            strip->addWidget(new QLabel(LoadResString(*text), PanelTagEntry));
        strip->addWidget(new QLabel(LoadResString(ViewerTexts::SSeqLabel) + QStringLiteral(" -"), PanelTagEntry));
        strip->addWidget(new QLabel(LoadResString(ViewerTexts::STagLabel) + QStringLiteral(" -"), PanelTagEntry));
    }
    PanelTagEntry->hide();
    layout->addWidget(PanelTagEntry);

    PanelEntryStatus = new TchdXPPanel(PanelMeasurements);
    PanelEntryStatus->setObjectName(QStringLiteral("PanelEntryStatus"));
    {
        auto *status = new QVBoxLayout(PanelEntryStatus);
        auto *label = new QLabel(LoadResString(ViewerTexts::STooManyBatchesGrid), PanelEntryStatus);
        label->setAlignment(Qt::AlignCenter);
        status->addWidget(label);
    }
    PanelEntryStatus->hide();
    layout->addWidget(PanelEntryStatus);

    StringGridData = new TMeasurementsStringGrid(PanelMeasurements);
    PaintScrollBarsInBands(*StringGridData);
    StringGridData->setObjectName(QStringLiteral("StringGridData"));
    StringGridData->setFrameShape(QFrame::NoFrame);
    // The owner paints whole cells, so DrawFixedCell and DrawDataCell have to fill the background
    // before they write.
    StringGridData->SetDefaultDrawing(false);
    StringGridData->SetDefaultColWidth(75);
    StringGridData->SetDefaultRowHeight(18);
    StringGridData->SetColCount(2);
    StringGridData->SetRowCount(2);
    StringGridData->SetFixedCols(1);
    StringGridData->SetFixedRows(1);
    StringGridData->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goDrawFocusSelected |
                               goEditing | goTabs | goThumbTracking);
    StringGridData->SetScrollBars(TScrollStyle::ssVertical);
    StringGridData->OnCellText = [this](int col, int row) { return CellText(col, row); };
    StringGridData->OnDrawCell = [this](QObject *, int col, int row, QRect rect, TGridDrawState state) {
        // During a rearrangement the grid's rows and columns may not match FFile and FLines yet; a
        // repaint follows when the flag is cleared.
        if (FUpdating)
            return;
        if (col == 0 || row == 0)
            DrawFixedCell(col, row, rect);
        else
            DrawDataCell(col, row, rect, state);
    };
    StringGridData->OnGetEditText = [this](QObject *, int col, int row, QString &value) {
        // The editor starts from the text the cell shows, which the cell
        // then holds while it is edited.
        value = CellText(col, row);
        StringGridData->HoldEditText(col, row, value);
    };
    StringGridData->OnSelectCell = [this](QObject *, int col, int row, bool &canSelect) {
        canSelect = SelectCell(col, row);
    };
    StringGridData->OnKeyPress = [this](QObject *, QChar &key) { KeyPress(key); };
    StringGridData->OnKeyDown = [this](QObject *, int &key, TShiftState shift) { KeyDown(key, shift); };
    StringGridData->OnUserChangedCell = [this](QObject *, int col, int row, QString &value) {
        UserChangedCell(col, row, value);
    };
    // DrawDataCell shades the current row while the grid is not the active control, so gaining the
    // focus needs a repaint to remove the shade.
    StringGridData->OnEnter = [this](QObject *) { StringGridData->InvalidateGrid(); };
    layout->addWidget(StringGridData, 1);

    BevelMeasurements = new QFrame(this);
    BevelMeasurements->setObjectName(QStringLiteral("BevelMeasurements"));
    BevelMeasurements->setFrameShape(QFrame::VLine);
    BevelMeasurements->setFrameShadow(QFrame::Sunken);

    ActionCancelReading = new QAction(LoadResString(ViewerTexts::SCancelReading), this);
    ActionCancelReading->setObjectName(QStringLiteral("ActionCancelReading"));
    ActionCancelReading->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Limits the shortcut to the grid and its child widgets, so the same keys pressed elsewhere in
    // the window are not taken.
    ActionCancelReading->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionUnCancelReading = new QAction(LoadResString(ViewerTexts::SUnCancelReading), this);
    ActionUnCancelReading->setObjectName(QStringLiteral("ActionUnCancelReading"));
    ActionUnCancelReading->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionUnCancelReading->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    StringGridData->addAction(ActionCancelReading);
    StringGridData->addAction(ActionUnCancelReading);
    connect(ActionCancelReading, &QAction::triggered, this, [this] { CancelReading(); });
    connect(ActionUnCancelReading, &QAction::triggered, this, [this] { UnCancelReading(); });
    PopupMenuMeasurements = new QMenu(this);
    PopupMenuMeasurements->setObjectName(QStringLiteral("PopupMenuMeasurements"));
    PopupMenuMeasurements->addAction(ActionCancelReading);
    PopupMenuMeasurements->addAction(ActionUnCancelReading);
    connect(PopupMenuMeasurements, &QMenu::aboutToShow, this, [this] {
        ActionCancelReading->setEnabled(CancelEnabled());
        ActionUnCancelReading->setEnabled(CancelEnabled());
    });
    StringGridData->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGridData, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenuMeasurements->popup(StringGridData->mapToGlobal(at));
    });

    TimerUpdateChart = new QTimer(this);
    TimerUpdateChart->setObjectName(QStringLiteral("TimerUpdateChart"));
    // The timer repeats by nature: SelectCell restarts it and UpdateChartTick stops it, so moving
    // quickly through cells gives one chart update, 250 ms after the last move.
    TimerUpdateChart->setInterval(250);
    connect(TimerUpdateChart, &QTimer::timeout, this, [this] { UpdateChartTick(); });

    ApplyUIFont(this);
    LayoutGrid();
}

// Defined here, where the included headers complete the types that the unique_ptr members have to
// delete.
TFormViewMeasurements::~TFormViewMeasurements() = default;

bool TFormViewMeasurements::OneBatch() const
{
    return FFile->Batches->Count() == 1;
}

int TFormViewMeasurements::BatchCount() const
{
    return FFile->Batches->Count();
}

void TFormViewMeasurements::MarkStale()
{
    // The copy is a shared snapshot: the mark stands beside it, with the
    // effect of an unknown file date.
    FStale = true;
}

void TFormViewMeasurements::SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force)
{
    // A null file becomes an empty one, so FFile is never null and the other methods use it
    // without a test.
    if (!file)
        file = std::make_shared<TBatchFile>();
    // A different file name makes the offset question due again. This stands before the early
    // return, so it also happens when the grid is left alone. As long as the question is due, an
    // earlier consent lapses here; once the user has ticked not to be asked, the answer lasts
    // until another file name arrives.
    if (file->FileName != FFile->FileName)
        FAskOffset = true;
    if (FAskOffset)
        FApplyOffset = false;
    PanelTagEntry->hide();
    // When neither forced nor marked stale, an equal file changes nothing, which leaves selection,
    // scrolling and an open editor as they are.
    if (!force && !FStale && !FFile->Differs(*file))
        return;
    FStale = false;
    // Both are taken before FFile is replaced. They decide below whether this is the same file
    // with another number of rows; only the first batch is compared.
    const QString oldName = FFile->Batches->Count() > 0 ? FFile->FileName : QString();
    const int oldRows = FFile->Batches->Count() > 0 ? FFile->FirstBatch()->Rows : 0;
    FFile = std::move(file);
    TGridOptions options = StringGridData->Options();
    // A combined file is read-only here: the editor is switched off, and CancelEnabled refuses it
    // too. The flag has to be set again for other files because the options outlive the file.
    if (FFile->Combined)
        options &= ~TGridOptions(goEditing);
    else
        options |= goEditing;
    StringGridData->SetOptions(options);
    LayoutGrid();
    if (FFile->Batches->Count() > 0 && FFile->FileName == oldName && FFile->FirstBatch()->Rows != oldRows) {
        // Readings arrived: the newest shows.
        StringGridData->SetTopRow(std::max(1, StringGridData->RowCount() - StringGridData->VisibleRowCount()));
    }
    PostTagColumnFit();
    const bool vertical = Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->GetAsBoolean();
    BevelMeasurements->setFrameShape(vertical ? QFrame::HLine : QFrame::VLine);
    // The frame shape is also what resizeEvent reads to place the line, at the top for HLine and
    // at the right for VLine, so a changed setting needs a new placement. The null event skips the
    // base class call.
    resizeEvent(nullptr);
}

void TFormViewMeasurements::resizeEvent(QResizeEvent *event)
{
    if (event)
        QWidget::resizeEvent(event);
    const bool top = BevelMeasurements->frameShape() == QFrame::HLine;
    if (top) {
        BevelMeasurements->setGeometry(0, 0, width(), 2);
        PanelMeasurements->setGeometry(0, 2, width(), std::max(0, height() - 2));
    } else {
        BevelMeasurements->setGeometry(std::max(0, width() - 2), 0, 2, height());
        PanelMeasurements->setGeometry(0, 0, std::max(0, width() - 2), height());
    }
    PostTagColumnFit();
}

void TFormViewMeasurements::LayoutGrid()
{
    using namespace ViewMeasurementsImpl;
    TMeasurementsStringGrid &grid = *StringGridData;
    FUpdating = true;
    grid.setUpdatesEnabled(false);
    // The destructor ends the update on every way out of the method, an exception included;
    // otherwise the grid would stay frozen and OnDrawCell would go on returning at once.
    struct TAgain
    {
        TFormViewMeasurements *F;
        ~TAgain()
        {
            F->StringGridData->setUpdatesEnabled(true);
            F->StringGridData->InvalidateGrid();
            F->FUpdating = false;
        }
    } again{this};

    grid.ClearDataCells();
    const TBatchList &batches = *FFile->Batches;
    const int count = batches.Count();
    const bool one = count == 1;
    // Must come before the row count and the width of column 0, which are both read from FLines.
    FLines.Layout(*FFile, ShowTimeStamp());
    // One batch takes five columns: line label, value, type, status and tag. Several take the
    // label and one column each, so three batches give four columns. An empty file still gets two
    // columns and two rows, which leaves a cell beside the fixed ones.
    grid.SetColCount(std::max(2, one ? 5 : count + 1));
    grid.SetFixedCols(1);
    grid.SetRowCount(std::max(2, FLines.LineCount() + 1));
    grid.SetFixedRows(1);
    grid.SetColWidths(0, FLines.TimeLayout() ? 150 : 35);
    grid.SetRowHeights(0, HeaderRowHeight);
    const QFontMetrics metrics(grid.Font().Font);
    for (int b = 0; b < count; ++b) {
        const TBatchItem &batch = *batches.GetItem(b);
        const QString units = batch.GetUnitsShort();
        const QString u = QStringLiteral(" (%1)").arg(units);
        QString header = one ? LoadResString(ViewerTexts::SValue) : batch.Name + QStringLiteral("\r\n") + batch.Description;
        if (!units.isEmpty())
            header += u;
        grid.SetCells(b + 1, 0, header);
        const QString ww = QStringLiteral("WW");
        int width = 0;
        // The column fits the longest of description, name, maximum and minimum, with two wide
        // letters as margin, but is no wider than ColumnCap: a text of 160 pixels gives 135.
        // Longer headers wrap when DrawFixedCell paints them.
        for (const QString &text : {QString(batch.Description + u + ww), QString(batch.Name + u + ww),
                                    QString(batch.FormatReading(batch.GetMax()) + ww),
                                    QString(batch.FormatReading(batch.GetMin()) + ww)})
            width = std::max(width, metrics.horizontalAdvance(text));
        grid.SetColWidths(b + 1, std::min(width, ColumnCap));
    }
    // The width of the last column is not set here, since it takes what the others leave;
    // FitTagColumn works it out once the viewport has its size.
    if (one) {
        grid.SetLeftCol(1);
        grid.SetColWidths(2, 55);
        grid.SetCells(2, 0, LoadResString(ViewerTexts::SType));
        grid.SetColWidths(3, 35);
        grid.SetCells(3, 0, LoadResString(ViewerTexts::SStatus));
        grid.SetCells(4, 0, LoadResString(ViewerTexts::STag));
    } else if (count == 0) {
        // Column 1 exists even without batches and would otherwise keep the header of the file
        // shown before.
        grid.SetCells(1, 0, QString());
    }
}

// Gives the text of a cell for drawing, for starting the editor and for reporting back after a
// change. Headers and the cell open in the editor come from the grid's own store; the rest is read
// from FLines and FFile, so a data cell cannot show an outdated text after FFile is replaced.
QString TFormViewMeasurements::CellText(int col, int row) const
{
    using namespace ViewMeasurementsImpl;
    if (row == 0)
        return StringGridData->Cells(col, 0);
    const int line = row - 1;
    if (col == 0)
        return FLines.LineLabel(line);
    const bool editing = StringGridData->EditorMode() && col == StringGridData->Col() && row == StringGridData->Row();
    if (editing)
        return StringGridData->Cells(col, row);
    const int count = BatchCount();
    const bool one = count == 1;
    const int b = one ? 0 : col - 1;
    if (b < 0 || b >= count)
        return QString();
    const TBatchItem &batch = *FFile->Batches->GetItem(b);
    // An index of -1 means the batch has no place on this line, and an index equal to Rows is the
    // place where the next reading goes. Both fail the test below and show no reading.
    const int i = FLines.GetReadingIndex(b, line);
    const bool exists = i >= 0 && i < batch.Rows;
    if (!one || col == 1)
        return exists ? TMeasurementLines::CellText(batch, i) : QString();
    switch (col) {
    case 2:
        if (exists)
            return batch.GetReadingSideTag(i);
        // On a line without a reading the Type column is blank, except on the last line when that
        // is the manual entry line, which is labelled so.
        return FLines.HasManualEntryLine() && line == FLines.LineCount() - 1 ? LoadResString(ViewerTexts::SManualEntry) : QString();
    case 3: return exists ? batch.GetReadingTypeLetters(i) : QString();
    case 4: return exists ? batch.GetReadingTag(i) : QString();
    default: return QString();
    }
}

void TFormViewMeasurements::DrawDataCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    TCanvas &canvas = StringGridData->Canvas();
    QPainter &p = *canvas.Painter;
    const int count = BatchCount();
    const int b = col - 1;
    // Reached for instance by column 1 of a file without batches: b is 0 and count is 0, so the
    // cell is only filled.
    if (b < 0 || b >= count) {
        canvas.FillRect(rect);
        return;
    }
    const TBatchItem &batch = *FFile->Batches->GetItem(b);
    const int i = FLines.GetReadingIndex(b, row - 1);
    const bool exists = i >= 0 && i < batch.Rows;
    bool red = false;
    // Only counted readings turn red, and only against limits that are applied. With limits 10 and
    // 20, a reading of 21 is red and one of 20 is not, provided the resolution tells the two
    // apart. Selected and focused cells keep their normal colours.
    if (!(state & (gdSelected | gdFocused)) && exists && batch.IsCounted(i)) {
        const double v = batch.GetReading(i);
        red = (batch.HighLimitApplied && batch.CompareAtResolution(v, batch.HighLimit) > 0) ||
              (batch.LowLimitApplied && batch.CompareAtResolution(v, batch.LowLimit) < 0);
    }
    // Red is tested first, so a reading beyond a limit keeps its red text and the normal
    // background even on the shaded current row. The colours must be set before FillRect, which
    // paints with the brush.
    if (red) {
        canvas.Font.Color = QColor(0xFF, 0x00, 0x00);
    } else if (i == -1 || (row == StringGridData->Row() && !StringGridData->IsActiveControl() &&
                           !StringGridData->EditorMode())) {
        canvas.BrushColor = palette().color(QPalette::Button);
        canvas.Font.Color = palette().color(QPalette::WindowText);
    }
    if (exists && batch.GetReadingType(i).Contains(rtCancelled))
        canvas.Font.Font.setStrikeOut(true);
    canvas.FillRect(rect);
    QString text = CellText(col, row);
    if (text.isEmpty())
        text = QStringLiteral(" ");
    p.save();
    p.setFont(canvas.Font.Font);
    p.setPen(canvas.Font.Color);
    p.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    // With several batches there is no status column, so the type letters stand at the right edge
    // of the reading's own cell. They are never struck out, even when the reading is cancelled.
    if (count > 1 && exists) {
        const QString letters = batch.GetReadingTypeLetters(i);
        if (!letters.isEmpty()) {
            QFont plain = canvas.Font.Font;
            plain.setStrikeOut(false);
            p.setFont(plain);
            p.drawText(rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, letters);
        }
    }
    p.restore();
}

void TFormViewMeasurements::DrawFixedCell(int col, int row, const QRect &rect)
{
    TCanvas &canvas = StringGridData->Canvas();
    QPainter &p = *canvas.Painter;
    canvas.FillRect(rect);
    // Words end after a blank or at a line break, which forces a new line;
    // other control characters are dropped.
    QString text = CellText(col, row);
    // The filter below keeps the line feed as the only control character, so a header of name,
    // line break and description becomes two lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        if (c == u'\n' || c.unicode() >= 32)
            clean += c;
    p.save();
    p.setFont(canvas.Font.Font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextWordWrap, clean);
    // Each fixed cell draws only its right and bottom edge.
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    p.restore();
}

// Never refuses a cell. The batch is reported only from a column that holds readings: column 2 of
// three batches reports 1, while the Type, Status and Tag columns of a single batch report
// nothing. The chart timer restarts in either case.
bool TFormViewMeasurements::SelectCell(int col, int row)
{
    const int count = BatchCount();
    const bool batchColumn = count == 1 ? col == 1 : col >= 1 && col <= count;
    if (batchColumn && OnSelectColumn)
        OnSelectColumn(count == 1 ? 0 : col - 1);
    TimerUpdateChart->start();
    (void)row;
    return true;
}

void TFormViewMeasurements::UpdateChartTick()
{
    TimerUpdateChart->stop();
    if (OnUpdateChart)
        OnUpdateChart();
    StringGridData->InvalidateGrid();
}

int TFormViewMeasurements::CurrentLine() const
{
    return StringGridData->Row() - 1;
}

void TFormViewMeasurements::SelectLine(int line)
{
    if (line < 0 || line >= FLines.LineCount())
        return;
    StringGridData->SetRow(line + 1);
}

TDateTime TFormViewMeasurements::GetRowTime(int line) const
{
    return FLines.GetRowTime(line);
}

void TFormViewMeasurements::KeyPress(QChar &key)
{
    if (key != QChar(13))
        return;
    // With no editor open the key is used up here; with one open it is passed on, so the grid can
    // still finish the edit. Either way the selection moves one row down and stops at the last
    // row.
    if (!StringGridData->EditorMode())
        key = QChar(0);
    if (StringGridData->Row() < StringGridData->RowCount() - 1)
        StringGridData->SetRow(StringGridData->Row() + 1);
    PostTagColumnFit();
}

void TFormViewMeasurements::KeyDown(int &key, TShiftState)
{
    if (key != Qt::Key_Escape || !StringGridData->EditorMode())
        return;
    // Closed without committing: the cell gets back what it showed.
    const QString original = StringGridData->LastEditText();
    // Editor and cell both get the old text before the editor is hidden, so closing it finds no
    // difference and UserChangedCell is not called for the abandoned text.
    if (TInplaceEdit *editor = StringGridData->InplaceEditor())
        editor->setText(original);
    StringGridData->SetCells(StringGridData->Col(), StringGridData->Row(), original);
    StringGridData->HideEditor();
    key = 0;
}

// FFile is shared with whoever supplied it or received it through OnBatchChange, so a change made
// in place would reach them unannounced. Each edit therefore starts with a copy.
std::shared_ptr<TBatchFile> TFormViewMeasurements::EditCopy() const
{
    auto copy = std::make_shared<TBatchFile>();
    copy->Assign(FFile.get());
    return copy;
}

// Makes the edited copy the held file. The counts are brought up to date first, and the grid is
// laid out before OnBatchChange runs, so the receiver meets a form that already agrees with the
// file it is given.
void TFormViewMeasurements::Commit(std::shared_ptr<TBatchFile> edited, bool newReading)
{
    ViewMeasurementsImpl::RecountReadings(*edited);
    FFile = edited;
    LayoutGrid();
    if (newReading)
        QMetaObject::invokeMethod(this, [this] { MoveToNextSlot(); }, Qt::QueuedConnection);
    if (OnBatchChange)
        OnBatchChange(this, FFile);
}

// Stores what was typed in a cell. The text is tried as a number, then as a date, then as one of
// the two range marks, and the first match decides the reading's types. The value goes both ways:
// it comes in as typed and leaves as the text CellText gives after the commit.
void TFormViewMeasurements::UserChangedCell(int col, int row, QString &value)
{
    using namespace ViewMeasurementsImpl;
    if (FUpdating || row < 1)
        return;
    const int count = BatchCount();
    const bool one = count == 1;
    const int line = row - 1;
    if (one && col == 3) {
        // The status letters are the rows' own: the text goes back.
        value = CellText(col, row);
        return;
    }
    if (one && (col == 2 || col == 4)) {
        auto edited = EditCopy();
        TBatchItem &batch = *edited->Batches->GetItem(0);
        const int i = FLines.GetReadingIndex(0, line);
        // Type and tag belong to an existing reading; text typed beside an empty place creates
        // none.
        if (i >= 0 && i < batch.Rows) {
            if (col == 2)
                batch.SetReadingSideTag(i, value);
            else
                batch.SetReadingTag(i, value);
        }
        Commit(edited, false);
        value = CellText(col, row);
        return;
    }
    const int b = col - 1;
    if (b < 0 || b >= count)
        return;
    auto edited = EditCopy();
    TBatchItem &batch = *edited->Batches->GetItem(b);
    int i = FLines.GetReadingIndex(b, line);
    bool newReading = false;
    // The place after the last reading: with 12 readings, indexes 0 to 11, typing at index 12 adds
    // a row. The row must exist before its time, types and value are set.
    if (i != -1 && i == batch.Rows) {
        batch.SetRowCount(batch.Rows + 1);
        batch.SetTimeStamp(i, QDateTimeToDateTime(QDateTime::currentDateTime()));
        newReading = true;
    }
    if (i != -1) {
        // The line's Type and Tag cells as they stand, before the change.
        const QString sideTag = one ? CellText(2, row) : QString();
        const QString tag = one ? CellText(4, row) : QString();
        TReadingTypeSet kind = batch.GetReadingType(i);
        double number = 0;
        TDateTime when = 0;
        bool changed = true;
        if (TryStrToFloatLocale(value, number)) {
            batch.SetReadingType(i, With(Without(kind, {rtCancelled, rtOverRange, rtUnderRange, rtDateTime}),
                                         {rtReading, rtEdited}));
            // The user types in the units shown, so the number is converted before it is stored.
            batch.SetReading(i, batch.FromDisplayUnits(number));
            // The offset question.
            if (FAskOffset && batch.Offset != 0) {
                FormApplyOffset->Batch->Assign(&batch);
                FormApplyOffset->Prepare();
                if (Prompts().ShowModal(*FormApplyOffset) == QDialog::Accepted)
                    FApplyOffset = true;
                // The box counts whichever way the dialog was closed, so a refusal can also be
                // made to last.
                FAskOffset = !FormApplyOffset->CheckBoxDoNotAsk->isChecked();
            }
            if (batch.Offset != 0 && FApplyOffset) {
                // With an offset of 0.5, a stored 10 becomes 9.5, and rtOffset records that the
                // offset has been worked in.
                batch.SetReading(i, batch.GetReading(i) - batch.Offset);
                batch.SetReadingType(i, With(batch.GetReadingType(i), {rtOffset}));
            }
        } else if (TryStrToDateTimeLocale(value, when)) {
            // A date loses rtReading, so CancelEnabled does not offer to cancel it.
            batch.SetReadingType(i, With(Without(kind, {rtReading, rtCancelled, rtOverRange, rtUnderRange}),
                                         {rtEdited, rtDateTime}));
            batch.SetDataValue(i, when);
        } else if (value == QLatin1String(">>")) {
            // Both range types are dropped before one is added, so typing this over an under-range
            // reading leaves only rtOverRange.
            batch.SetReadingType(i, With(Without(kind, {rtCancelled, rtOverRange, rtUnderRange, rtDateTime}),
                                         {rtReading, rtEdited, rtOverRange}));
            batch.SetReading(i, OverRangeValue);
        } else if (value == QLatin1String("<<")) {
            batch.SetReadingType(i, With(Without(kind, {rtCancelled, rtOverRange, rtUnderRange, rtDateTime}),
                                         {rtReading, rtEdited, rtUnderRange}));
            batch.SetReading(i, UnderRangeValue);
        } else if (!kind.Contains(rtDateTime)) {
            // Other text, such as a word, leaves a row that is marked as edited but is no reading,
            // with the value 0.
            batch.SetReadingType(i, With(Without(kind, {rtReading, rtOverRange, rtUnderRange, rtDateTime}), {rtEdited}));
            batch.SetReading(i, 0);
        } else {
            // A row that holds a date keeps it when the text cannot be understood, and the cell
            // shows the date again.
            changed = false;
        }
        if (changed && one) {
            batch.SetReadingSideTag(i, sideTag);
            batch.SetReadingTag(i, tag);
        }
    }
    Commit(edited, newReading);
    value = CellText(col, row);
}

// Goes to the place after the newest reading of the current batch and opens the editor there, so
// readings can be typed one after another. Column and batch are looked up afresh, since the call
// comes from the queue and the selection or the file may have changed meanwhile.
void TFormViewMeasurements::MoveToNextSlot()
{
    const int count = BatchCount();
    const int col = StringGridData->Col();
    const int b = count == 1 ? 0 : col - 1;
    if (b < 0 || b >= count)
        return;
    FUpdating = true;
    StringGridData->setUpdatesEnabled(false);
    StringGridData->SetRow(std::min(StringGridData->RowCount() - 1, FLines.LastReadingRow(b) + 1));
    StringGridData->setUpdatesEnabled(true);
    FUpdating = false;
    StringGridData->SetEditorMode(true);
    StringGridData->InvalidateGrid();
}

bool TFormViewMeasurements::CancelEnabled() const
{
    const int row = StringGridData->Row();
    const int col = StringGridData->Col();
    const int count = BatchCount();
    if (FFile->Combined || row < 1 || row >= StringGridData->RowCount() - 1)
        return false;
    const bool batchColumn = count == 1 ? col == 1 : col >= 1 && col <= count;
    if (!batchColumn)
        return false;
    const int b = count == 1 ? 0 : col - 1;
    const TBatchItem &batch = *FFile->Batches->GetItem(b);
    const int i = FLines.GetReadingIndex(b, row - 1);
    // Cancelling leaves rtReading in place, so this also holds for a cancelled reading, which can
    // then be restored.
    return i >= 0 && i < batch.Rows && batch.GetReadingType(i).Contains(rtReading);
}

void TFormViewMeasurements::ChangeCancelled(bool cancel)
{
    using namespace ViewMeasurementsImpl;
    // Tested here as well as when the menu opens, because the shortcuts do not go through the
    // menu.
    if (!CancelEnabled())
        return;
    const int count = BatchCount();
    const int b = count == 1 ? 0 : StringGridData->Col() - 1;
    const int i = FLines.GetReadingIndex(b, StringGridData->Row() - 1);
    auto edited = EditCopy();
    TBatchItem &batch = *edited->Batches->GetItem(b);
    const TReadingTypeSet kind = batch.GetReadingType(i);
    // Only the types change; the number stays in the row, so restoring needs no more than dropping
    // rtCancelled. Either way rtEdited remains as a trace of the change.
    batch.SetReadingType(i, cancel ? With(kind, {rtEdited, rtCancelled}) : With(Without(kind, {rtCancelled}), {rtEdited}));
    Commit(edited, false);
}

void TFormViewMeasurements::CancelReading()
{
    ChangeCancelled(true);
}

void TFormViewMeasurements::UnCancelReading()
{
    ChangeCancelled(false);
}

void TFormViewMeasurements::PostTagColumnFit()
{
    // Requests are merged until the queued call has run: SetBatchFile asks for itself and again
    // through resizeEvent, yet the column is fitted once.
    if (FFitPosted)
        return;
    FFitPosted = true;
    QMetaObject::invokeMethod(this, [this] { FitTagColumn(); }, Qt::QueuedConnection);
}

void TFormViewMeasurements::FitTagColumn()
{
    FFitPosted = false;
    TMeasurementsStringGrid &grid = *StringGridData;
    if (BatchCount() == 1) {
        grid.SetScrollBars(TScrollStyle::ssVertical);
        // The last column gets what the others leave, each counted with one pixel for its grid
        // line. A viewport of 400 with columns of 35, 75, 55 and 35 leaves 400 - 204 = 196; the
        // result never falls below 20.
        int width = grid.viewport()->width();
        if (grid.verticalScrollBar()->isVisible())
            width = grid.width() - (style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
        for (int c = 0; c < grid.ColCount() - 1; ++c)
            width -= grid.ColWidths(c) + 1;
        grid.SetColWidths(grid.ColCount() - 1, std::max(20, width));
    } else {
        grid.SetScrollBars(TScrollStyle::ssBoth);
    }
    grid.InvalidateGrid();
}
