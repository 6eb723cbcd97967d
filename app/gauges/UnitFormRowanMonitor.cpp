/*
 * Shows one tile per visible gauge on a page, with details, batch statistics and actions for the
 * selected one. PaneShown copies the gauge types, then builds the tiles and one monitor thread per
 * tile; a monitor reports its batch file to LinkedBatchChanged, which updates gauge and tile,
 * while a timer refreshes the icons, details, statistics and action states. SelectedGaugeID ties
 * page, details and actions together, with -1 for no selection. The gauge list is shared and
 * guarded by its own lock: methods copy what they need or write briefly under it, then do dialogs,
 * saving and widget work after releasing it.
 */
#include "app/gauges/UnitFormRowanMonitor.h"

#include "app/gauges/UnitDashboardTexts.h"
#include "app/gauges/UnitFormSelectBatch.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitIntervalConvert.h"
#include "core/text/UnitConversion.h"
#include "core/files/UnitFileItem.h"
#include "core/folders/UnitThreadBatchMonitor.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitFormat.h"
#include "platform/UnitTickCount.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitPageRuler.h"
#include "reports/pages/UnitPageItemClimate.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace FormRowanMonitorImpl {

// Row numbers are fixed: the captions table and the set calls in RefreshStatistics both count on
// this layout, so a new row means changing all three together.
constexpr int StatRows = 20;

// A gauge's state icon: fuchsia (the transparent colour) with the tree
// image of its connection kind over it when it has a panel.
QImage MakeStateIcon(std::uint8_t kind, bool hasPanel, int status)
{
    // RGB32 carries no alpha, which is why transparency has to be expressed by a colour. The icon
    // is green-free magenta all over when there is no panel.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(255, 0, 255));
    if (hasPanel) {
        QPainter p(&icon);
        p.drawPixmap(0, 0, GaugeStateIcon(kind, status == 1).pixmap(16, 16));
    }
    return icon;
}

QString ConnectionText(const TGaugeItem &gauge)
{
    // Any type other than 0, 1 or 2 falls through to USB, so a new connection kind needs its own
    // case. Only the serial text takes a number, the gauge's address.
    switch (gauge.GaugeType) {
    case 0: return LoadResString(SDashBluetooth);
    case 1: return FormatText(LoadResString(SDashRS232), {int(gauge.Address)});
    case 2: return LoadResString(SDashActiveSync);
    default: return LoadResString(SDashUSB);
    }
}

QString StatusText(int status)
{
    // These codes are the ones a panel returns from ConnectionStatus. Callers start from 3 when a
    // gauge has no panel, so it lands in the default and reads as disconnected.
    switch (status) {
    case 0: return LoadResString(SDashConnecting);
    case 1: return LoadResString(SDashConnected);
    case 2: return LoadResString(SDashDisconnecting);
    default: return LoadResString(SDashDisconnected);
    }
}

// The one gauge of a key under the list's lock, or null.
TGaugeItem *GaugeOf(std::int32_t key)
{
    // The caller has to hold the list's lock already, as none is taken here, and must drop the
    // pointer before releasing it. A key that matches nothing, such as -1 without a selection,
    // gives null.
    TGaugeList &gauges = GaugeList();
    for (int i = 0; i < gauges.Count(); ++i)
        if (gauges.GetItem(i)->GaugeID == key)
            return gauges.GetItem(i);
    return nullptr;
}

QChar DecimalPoint()
{
    // Taken from the default locale on each call, so a change of locale shows at the next refresh.
    // The plain point covers a locale that returns an empty string.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QString WithUnits(const QString &value, const TBatchItem &batch)
{
    return value + u' ' + batch.GetUnitsShort();
}

} // namespace FormRowanMonitorImpl

using FormRowanMonitorImpl::GaugeOf;

TFormRowanMonitor::TFormRowanMonitor(QWidget *parent) : TDockedPane(parent)
{
    setObjectName(QStringLiteral("FormRowanMonitor"));
    // Builds one action owned by the pane and binds it to a member function. The object name and
    // the caption's resource name are stored on it so that it can be found and captioned again
    // later.
    const auto action = [this](const char *name, const TResStringRec &caption, void (TFormRowanMonitor::*run)()) {
        auto *a = new QAction(LoadResString(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("CaptionName", QLatin1String(caption.Name)); // what a language file translates
        a->setToolTip(a->text());
        // UpdateActions runs after every handler, including one that returned early or was
        // cancelled, so the handlers don't have to refresh the enabled states themselves.
        connect(a, &QAction::triggered, this, [this, run] {
            (this->*run)();
            UpdateActions();
        });
        return a;
    };
    ActionConnectGauges = action("ActionConnectGauges", SDashConnectAll, &TFormRowanMonitor::ActionConnectGaugesExecute);
    ActionDisconnectGauges =
        action("ActionDisconnectGauges", SDashDisconnectAll, &TFormRowanMonitor::ActionDisconnectGaugesExecute);
    ActionConnect = action("ActionConnect", SDashConnect, &TFormRowanMonitor::ActionConnectExecute);
    ActionDisconnect = action("ActionDisconnect", SDashDisconnect, &TFormRowanMonitor::ActionDisconnectExecute);
    ActionSelectBatch = action("ActionSelectBatch", SDashLinkBatch, &TFormRowanMonitor::ActionSelectBatchExecute);
    ActionViewBatch = action("ActionViewBatch", SDashViewBatch, &TFormRowanMonitor::ActionViewBatchExecute);
    ActionRemoveBatch = action("ActionRemoveBatch", SDashRemoveBatch, &TFormRowanMonitor::ActionRemoveBatchExecute);
    ActionStart = action("ActionStart", SDashStartLogging, &TFormRowanMonitor::ActionStartExecute);
    ActionStop = action("ActionStop", SDashStopLogging, &TFormRowanMonitor::ActionStopExecute);
    ActionFitToWidth = action("ActionFitToWidth", SDashFitToWidth, &TFormRowanMonitor::ActionFitToWidthExecute);
    ActionShowAll = action("ActionShowAll", SDashShowAll, &TFormRowanMonitor::ActionShowAllExecute);
    ActionClearWarning =
        action("ActionClearWarning", SDashClearWarning, &TFormRowanMonitor::ActionClearWarningExecute);
    ActionRemoveGauge = action("ActionRemoveGauge", SDashRemoveGauge, &TFormRowanMonitor::ActionRemoveGaugeExecute);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setIconSize(QSize(24, 24));
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarMain->addAction(ActionFitToWidth);
    ToolBarMain->addAction(ActionShowAll);
    outer->addWidget(ToolBarMain);

    auto *designArea = new QWidget(this);
    designArea->setObjectName(QStringLiteral("PanelDesignArea"));
    auto *grid = new QGridLayout(designArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    PageRulerTop = new TPageRuler(designArea);
    PageRulerTop->setFixedHeight(22);
    PageRulerLeft = new TPageRuler(designArea);
    PageRulerLeft->SetRulerType(TRulerType::rtVertical);
    PageRulerLeft->setFixedWidth(22);
    PageDesignerMain = new TPageDesigner(designArea);
    PageDesignerMain->setObjectName(QStringLiteral("PageDesignerMain"));
    PageEditorMain = new TPageEditor;
    PageEditorMain->setObjectName(QStringLiteral("PageEditorMain"));
    PageEditorMain->SelectOnly = true;
    PageDesignerMain->SetPageEditor(PageEditorMain);
    PageDesignerMain->SetTopRuler(PageRulerTop);
    PageDesignerMain->SetLeftRuler(PageRulerLeft);
    PageEditorMain->SetGrid(false);
    PageEditorMain->SetGridSpacing(10.0);
    PageEditorMain->OnSelectItem = [this] { PageSelectItem(); };
    // The filter lets this pane take double clicks and context menu requests from the editor
    // without subclassing it.
    PageEditorMain->installEventFilter(this);
    PageEditorMain->setContextMenuPolicy(Qt::DefaultContextMenu);
    grid->addWidget(PageRulerTop, 0, 1);
    grid->addWidget(PageRulerLeft, 1, 0);
    grid->addWidget(PageDesignerMain, 1, 1);
    outer->addWidget(designArea, 1);

    // Details of the selected gauge, and the statistics of its linked batch.
    PanelGaugeInfo = new QWidget(this);
    PanelGaugeInfo->setObjectName(QStringLiteral("PanelGaugeInfo"));
    auto *info = new QHBoxLayout(PanelGaugeInfo);
    info->setContentsMargins(4, 4, 4, 4);
    PanelGaugeDetails = new QWidget(PanelGaugeInfo);
    PanelGaugeDetails->setObjectName(QStringLiteral("PanelGaugeDetails"));
    auto *details = new QGridLayout(PanelGaugeDetails);
    details->setContentsMargins(0, 0, 0, 0);
    const auto value = [this](const char *name) {
        auto *label = new QLabel(PanelGaugeDetails);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    LabelGaugeNameValue = value("LabelGaugeNameValue");
    LabelConnectionValue = value("LabelConnectionValue");
    LabelStatusValue = value("LabelStatusValue");
    LabelBatchTypeValue = value("LabelBatchTypeValue");
    // Grid rows are handed out by this counter: 0 to 3 for the plain values, 4 for the linked
    // batch, 5 for the location and 6 for interval logging. Values span four columns because row 4
    // needs columns 2 to 4 for its three buttons.
    int row = 0;
    for (const auto &[caption, label] : {std::pair{&SDashGauge, LabelGaugeNameValue},
                                         std::pair{&SDashConnection, LabelConnectionValue},
                                         std::pair{&SDashStatus, LabelStatusValue},
                                         std::pair{&SDashType, LabelBatchTypeValue}}) {
        details->addWidget(new QLabel(LoadResString(*caption), PanelGaugeDetails), row, 0);
        details->addWidget(label, row++, 1, 1, 4);
    }
    details->addWidget(new QLabel(LoadResString(SDashLinkedBatch), PanelGaugeDetails), row, 0);
    EditLinkedBatchName = new QLineEdit(PanelGaugeDetails);
    EditLinkedBatchName->setObjectName(QStringLiteral("EditLinkedBatchName"));
    EditLinkedBatchName->setReadOnly(true);
    details->addWidget(EditLinkedBatchName, row, 1);
    int column = 2;
    for (QAction *a : {ActionSelectBatch, ActionRemoveBatch, ActionViewBatch}) {
        auto *button = new QToolButton(PanelGaugeDetails);
        button->setDefaultAction(a);
        details->addWidget(button, row, column++);
    }
    ++row;
    details->addWidget(new QLabel(LoadResString(SDashLocation), PanelGaugeDetails), row, 0);
    EditLocation = new QLineEdit(PanelGaugeDetails);
    EditLocation->setObjectName(QStringLiteral("EditLocation"));
    // textChanged also fires when the program sets the text, so RefreshGaugeDetails raises
    // FUpdatingLocation around its own setText.
    connect(EditLocation, &QLineEdit::textChanged, this, [this] { EditLocationChange(); });
    details->addWidget(EditLocation, row++, 1, 1, 4);
    PanelGaugeClimate = new QWidget(PanelGaugeDetails);
    PanelGaugeClimate->setObjectName(QStringLiteral("PanelGaugeClimate"));
    auto *climate = new QHBoxLayout(PanelGaugeClimate);
    climate->setContentsMargins(0, 0, 0, 0);
    climate->addWidget(new QLabel(LoadResString(SDashIntervalLogging), PanelGaugeClimate));
    LabelLogging = new QLabel(PanelGaugeClimate);
    LabelLogging->setObjectName(QStringLiteral("LabelLogging"));
    climate->addWidget(LabelLogging, 1);
    for (QAction *a : {ActionStart, ActionStop}) {
        auto *button = new QToolButton(PanelGaugeClimate);
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        climate->addWidget(button);
    }
    details->addWidget(PanelGaugeClimate, row, 0, 1, 5);
    info->addWidget(PanelGaugeDetails);

    StringGridStats = new QTableWidget(PanelGaugeInfo);
    StringGridStats->setObjectName(QStringLiteral("StringGridStats"));
    StringGridStats->setFrameShape(QFrame::NoFrame);
    StringGridStats->horizontalHeader()->hide();
    StringGridStats->verticalHeader()->hide();
    StringGridStats->horizontalHeader()->setDefaultSectionSize(80);
    StringGridStats->verticalHeader()->setDefaultSectionSize(16);
    StringGridStats->setShowGrid(true);
    StringGridStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridStats->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Rows are fixed once here; the number of columns follows the batches in the file and is set
    // by RefreshStatistics.
    StringGridStats->setRowCount(FormRowanMonitorImpl::StatRows);
    info->addWidget(StringGridStats, 1);
    outer->addWidget(PanelGaugeInfo);
    // Both parts stay hidden until a gauge is selected; the grid also waits for a linked file that
    // exists.
    PanelGaugeDetails->hide();
    StringGridStats->hide();

    PopupMenuZoom = new QMenu(this);
    PopupMenuZoom->setObjectName(QStringLiteral("PopupMenuZoom"));
    // Fills the menu without an entry for adding a gauge. It needs the menu and the actions to
    // exist, so it can't move further up.
    SetAddGaugeAction(nullptr);

    TimerUpdateGaugeDetails = new QTimer(this);
    // Four refreshes a second. PaneShown starts this timer and PaneHidden stops it, so a hidden
    // pane costs nothing here.
    TimerUpdateGaugeDetails->setInterval(250);
    connect(TimerUpdateGaugeDetails, &QTimer::timeout, this, [this] { UpdateGaugeDetailsTimer(); });
    TimerFlashWindow = new QTimer(this);
    TimerFlashWindow->setInterval(2000);
    connect(TimerFlashWindow, &QTimer::timeout, this, [this] { FlashWindowTimer(); });
    // Unlike the details timer this one runs from construction on, whether or not the pane is
    // shown, because a warning matters most when nobody is looking.
    TimerFlashWindow->start();
    // Comes last because it asks PageDesignerMain for its zoom and sets the state of nearly every
    // action made above.
    UpdateActions();
}

TFormRowanMonitor::~TFormRowanMonitor()
{
    // The monitors' callbacks hold this pane's pointer, so the threads have to end while its
    // members still exist.
    StopMonitors();
}

void TFormRowanMonitor::SetAddGaugeAction(QAction *action)
{
    // May be called again at any time: the menu is emptied and rebuilt in order. Clearing deletes
    // the separators, which the menu owns, but not the actions, which belong to the pane or the
    // caller. A null action leaves the entry out.
    FAddGauge = action;
    PopupMenuZoom->clear();
    if (action)
        PopupMenuZoom->addAction(action);
    PopupMenuZoom->addAction(ActionRemoveGauge);
    PopupMenuZoom->addSeparator();
    PopupMenuZoom->addAction(ActionConnect);
    PopupMenuZoom->addAction(ActionDisconnect);
    PopupMenuZoom->addSeparator();
    PopupMenuZoom->addAction(ActionClearWarning);
    PopupMenuZoom->addSeparator();
    PopupMenuZoom->addAction(ActionFitToWidth);
    PopupMenuZoom->addAction(ActionShowAll);
}

QString TFormRowanMonitor::DataFolder() const
{
    // A host's folder takes precedence over the one in the gauge list. Callers append a file name
    // directly, so the folder has to end with its separator. They also call this outside their own
    // lock on the list, since the second path takes that lock.
    if (Host())
        return Host()->GetDataFolder();
    std::lock_guard lock(GaugeList().LockObject());
    return GaugeList().DataFolder;
}

IGaugePanelLink *TFormRowanMonitor::Panel(QObject *commsForm) const
{
    // A null form gives null, so callers can pass a gauge's CommsForm unchecked. The PanelOf hook,
    // when set, replaces the cast completely; otherwise a form that doesn't implement the
    // interface counts as having no panel.
    if (!commsForm)
        return nullptr;
    if (PanelOf)
        return PanelOf(commsForm);
    return dynamic_cast<IGaugePanelLink *>(commsForm);
}

QImage TFormRowanMonitor::StateIcon(std::uint8_t kind, QObject *commsForm) const
{
    // Without a panel the status passed on is 3, but it has no effect then, as the icon gets no
    // image at all.
    IGaugePanelLink *panel = Panel(commsForm);
    return FormRowanMonitorImpl::MakeStateIcon(kind, panel != nullptr, panel ? panel->ConnectionStatus() : 3);
}

// ---- Showing and hiding --------------------------------------------------------------

void TFormRowanMonitor::PaneShown()
{
    {
        // The types are copied under their own lock, so later lookups in GaugeTypes need none. The
        // copy has to precede BuildGaugeTiles, which skips gauges whose type it can't find.
        std::lock_guard lock(GaugeTypeList().LockObject());
        GaugeTypes.Assign(GaugeTypeList());
    }
    FShown = true;
    BuildGaugeTiles();
    TimerUpdateGaugeDetails->start();
}

void TFormRowanMonitor::PaneHidden()
{
    FShown = false;
    // The tiles stay on the page while the pane is hidden. Their monitors end, and the next
    // PaneShown builds both anew.
    TimerUpdateGaugeDetails->stop();
    StopMonitors();
}

void TFormRowanMonitor::StopMonitors()
{
    // Every thread is told to end before the first wait, so they wind down side by side and the
    // waits don't add up.
    for (auto &monitor : FMonitors)
        monitor->Terminate();
    // LinkedBatchChanged can still run during these waits, and it takes the gauge list's lock.
    // This method must therefore not be called with that lock held.
    for (auto &monitor : FMonitors)
        monitor->WaitFor(); // serves a pending change meanwhile
    FMonitors.clear();
    // Tiles hold plain pointers to monitors that FMonitors owned, so the pointers are reset once
    // the owners are gone.
    for (TPageItemClimate *tile : Tiles())
        tile->Monitor = nullptr;
}

QList<TPageItemClimate *> TFormRowanMonitor::Tiles() const
{
    // Collected afresh on each call, in page order, so the list can't go stale after a rebuild.
    // Page items of other kinds are passed over.
    QList<TPageItemClimate *> tiles;
    TPage &page = PageEditorMain->Page();
    for (int i = 0; i < page.Count(); ++i)
        if (auto *tile = dynamic_cast<TPageItemClimate *>(page.GetItem(i)))
            tiles << tile;
    return tiles;
}

TPageItemClimate *TFormRowanMonitor::SelectedTile() const
{
    // Null both when nothing is selected and when the selected item isn't a gauge tile.
    return dynamic_cast<TPageItemClimate *>(PageEditorMain->GetSelectedItem());
}

TThreadBatchMonitor *TFormRowanMonitor::MonitorOf(std::int32_t gaugeId) const
{
    // The pointer is borrowed from FMonitors and becomes invalid at the next StopMonitors.
    for (const auto &monitor : FMonitors)
        if (monitor->GaugeID == gaugeId)
            return monitor.get();
    return nullptr;
}

void TFormRowanMonitor::BuildGaugeTiles()
{
    // The old monitors end before their tiles are cleared, and before the list's lock is taken
    // below.
    StopMonitors();
    TPage &page = PageEditorMain->Page();
    page.Footer = false;
    // The setting holds 1 for the full page; any other value means page width. The two zoom
    // actions write the same coding.
    const int zoom = Settings().GetSetting(QStringLiteral("MonitorZoom"))->GetAsInteger();
    PageDesignerMain->SetZoomType(zoom == 1 ? TZoomType::ztFullPage : TZoomType::ztPageWidth);
    page.Property(QStringLiteral("PageWidth")).SetAsFloat(PageWidthMm);
    page.Property(QStringLiteral("PageHeight")).SetAsFloat(PageHeightMm);
    page.Clear();
    // Fetched before the lock below, because DataFolder may take that lock itself.
    const QString dataFolder = DataFolder();
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        double left = 2;
        double top = 2;
        for (int i = 0; i < gauges.Count(); ++i) {
            const TGaugeItem &gauge = *gauges.GetItem(i);
            // A gauge of unknown or hidden type gets neither tile nor monitor and leaves no gap in
            // the layout. The tile names use the list index, so their numbers can skip.
            const TGaugeTypeItem *type = GaugeTypes.Find(gauge.GaugeTypeID);
            if (!type || type->Hidden)
                continue;
            auto *tile = page.CreateItem<TPageItemClimate>();
            tile->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Gauge%1").arg(i));
            tile->Property(QStringLiteral("Left")).SetAsFloat(left);
            tile->Property(QStringLiteral("Top")).SetAsFloat(top);
            // Tiles are 2 smaller than their cell in both directions, which leaves the space
            // between neighbours.
            tile->Property(QStringLiteral("Width")).SetAsFloat(CellWidth - 2);
            tile->Property(QStringLiteral("Height")).SetAsFloat(CellHeight - 2);
            tile->GaugeKey = gauge.GaugeID;
            tile->Title = gauge.Description;
            tile->Footer = gauge.Location;
            tile->GaugePicture = GaugeBitmap(type->BitmapName).toImage();
            tile->StateIcon = StateIcon(gauge.GaugeType, gauge.CommsForm);
            tile->Warning = gauge.Warning;
            // Set one second into the past. LinkedBatchChanged moves it to the present when new
            // readings arrive.
            tile->LastUpdate = GetTickCount32() - 1000;
            // The tiles are new objects, so the selection is carried over by gauge key.
            if (gauge.GaugeID == SelectedGaugeID)
                tile->SetSelected(true);
            // The monitor is created here but not started, because its callback needs the lock
            // that this loop holds.
            auto monitor = std::make_unique<TThreadBatchMonitor>(dataFolder, gauge.GaugeID);
            monitor->OnChange = [this](TFileItem *item, std::int32_t id) { LinkedBatchChanged(item, id); };
            tile->Monitor = monitor.get();
            // Moving the unique_ptr doesn't move the monitor itself, so the pointer just given to
            // the tile stays valid.
            FMonitors.push_back(std::move(monitor));
            left += CellWidth;
            // Starts a new row when the next tile's right edge would pass the page. If CellWidth
            // were 50 and PageWidthMm 210, tiles would start at 2, 52, 102 and 152; the next would
            // end at 202 + 48 = 250, so it goes to 2 on the row below.
            if (left + CellWidth - 2 > PageWidthMm) {
                left = 2;
                top += CellHeight;
            }
        }
    }
    // Started once the lock is free and each monitor has its callback and its tile, so the first
    // report finds everything in place.
    for (auto &monitor : FMonitors)
        monitor->Start();
    PageDesignerMain->LayoutEditor();
    PageEditorMain->update();
    RefreshGaugeDetails();
    RefreshStatistics();
    UpdateActions();
}

// ---- A monitor's news -----------------------------------------------------------------

void TFormRowanMonitor::LinkedBatchChanged(TFileItem *item, std::int32_t gaugeId)
{
    // A gauge that is no longer in the list leaves 0 and false here, and the second lookup below
    // then stores nothing.
    TDateTime last = 0;
    bool warn = false;
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (const TGaugeItem *gauge = GaugeOf(gaugeId)) {
            last = gauge->LastReadingTime;
            // The scan starts from the stored warning and can only raise it. A warning therefore
            // lasts through later good readings until ActionClearWarningExecute resets it.
            warn = gauge->Warning;
        }
    }
    TDateTime newest = last;
    // A null item, or one without batches, skips the scan and leaves newest equal to last, so
    // nothing is saved.
    if (const TBatchList *batches = item ? item->Batches() : nullptr) {
        for (int b = 0; b < batches->Count(); ++b) {
            const TBatchItem &batch = *batches->GetItem(b);
            for (int row = batch.Rows - 1; row >= 0; --row) {
                // Skips uncounted rows and those covered by an earlier report. It goes on instead
                // of stopping at the first old row, so older stamps in between do no harm. With
                // last at 0 the whole batch is tested.
                if (!batch.IsCounted(row) || batch.GetTimeStamp(row) <= last)
                    continue;
                newest = std::max(newest, batch.GetTimeStamp(row));
                const double reading = batch.GetReading(row);
                // A limit counts only when it is applied, and a reading that compares equal to it
                // at the batch's resolution is still within it.
                if ((batch.HighLimitApplied && batch.CompareAtResolution(reading, batch.HighLimit) > 0) ||
                    (batch.LowLimitApplied && batch.CompareAtResolution(reading, batch.LowLimit) < 0)) {
                    warn = true;
                    // Leaves this batch's rows only; the other batches are still scanned for newer
                    // stamps. With rows in time order, newest already has this batch's latest
                    // stamp, since the scan began at the end.
                    break;
                }
            }
        }
    }
    // Times are in days, so a millisecond is 1/86400000. Stamps closer than that count as equal,
    // which avoids saving the gauge list for floating point noise; a reading 500 ms later gives
    // 500 times this value and counts as new.
    constexpr double OneMs = 1.0 / 86400000;
    const bool changed = std::abs(newest - last) >= OneMs;
    if (changed) {
        {
            std::lock_guard lock(GaugeList().LockObject());
            // Looked up again, because the lock was free during the scan and the earlier pointer
            // may no longer be valid.
            if (TGaugeItem *gauge = GaugeOf(gaugeId)) {
                gauge->LastReadingTime = newest;
                gauge->Warning = warn;
            }
        }
        // Saving happens after the lock is released, here as in the other methods that change a
        // gauge.
        SaveGauges();
    }
    for (TPageItemClimate *tile : Tiles()) {
        if (tile->GaugeKey != gaugeId)
            continue;
        tile->Warning = warn;
        // The first report for a gauge without an earlier reading time loads existing data, so it
        // isn't marked as a fresh update.
        if (last != 0 && changed)
            tile->LastUpdate = GetTickCount32();
        // Without an item the tile keeps the content it had.
        if (item)
            tile->FileItem->Assign(item);
    }
    PageEditorMain->update();
}

// ---- Timers ----------------------------------------------------------------------------

void TFormRowanMonitor::UpdateGaugeDetailsTimer()
{
    {
        // The lock covers the whole loop because StateIcon asks the form a gauge points to.
        std::lock_guard lock(GaugeList().LockObject());
        const QList<TPageItemClimate *> tiles = Tiles();
        for (int i = 0; i < GaugeList().Count(); ++i) {
            const TGaugeItem &gauge = *GaugeList().GetItem(i);
            // Updates one tile per gauge, searching from the end of the page. A gauge without a
            // tile finds none and is passed over.
            for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
                if ((*it)->GaugeKey == gauge.GaugeID) {
                    (*it)->StateIcon = StateIcon(gauge.GaugeType, gauge.CommsForm);
                    break;
                }
        }
    }
    // These calls lock the list themselves, so they come after the block above has released it.
    RefreshGaugeDetails();
    RefreshStatistics();
    // Flips on each tick of 250 ms, which gives a full flash cycle of half a second, the same for
    // all tiles on the page.
    PageEditorMain->Page().FlashPhase = !PageEditorMain->Page().FlashPhase;
    PageEditorMain->update();
    // Connection state can change without any action being triggered, so the enabled states are
    // refreshed on the timer as well.
    UpdateActions();
}

void TFormRowanMonitor::FlashWindowTimer()
{
    bool anyWarning = false;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Looks at the whole gauge list, so a gauge without a tile can raise the alert too.
        for (int i = 0; i < GaugeList().Count() && !anyWarning; ++i)
            anyWarning = GaugeList().GetItem(i)->Warning;
    }
    QWidget *main = window();
    // A window that isn't minimised is left alone, as its tiles already show the warning.
    if (!anyWarning || !main || !main->isMinimized())
        return;
    // The hook replaces the standard alert. An alert with duration 0 lasts until the window
    // becomes active, and the timer repeats the request every two seconds while the warning
    // stands.
    if (OnFlashWindow)
        OnFlashWindow();
    else
        QApplication::alert(main, 0);
}

// ---- Selection and details -----------------------------------------------------------

void TFormRowanMonitor::PageSelectItem()
{
    TPageItemClimate *tile = SelectedTile();
    // Keys from 0 up are real gauges; -1 matches none, so the three calls below then find no
    // gauge.
    SelectedGaugeID = tile ? tile->GaugeKey : -1;
    RefreshGaugeDetails();
    RefreshStatistics();
    UpdateActions();
}

void TFormRowanMonitor::PageDblClick()
{
    if (SelectedGaugeID >= 0 && OnShowGauge)
        OnShowGauge(SelectedGaugeID);
}

bool TFormRowanMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps both events from the editor, which would otherwise handle them too.
    // Everything else goes on to the base class.
    if (watched == PageEditorMain) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            PageDblClick();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // Brings the entries up to date just before they are seen. The menu opens without
            // blocking, so the timers go on behind it.
            UpdateActions();
            PopupMenuZoom->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return TDockedPane::eventFilter(watched, event);
}

void TFormRowanMonitor::contextMenuEvent(QContextMenuEvent *event)
{
    // Clicks on the pane outside the editor end here; the gauge menu is opened from eventFilter.
    TDockedPane::contextMenuEvent(event);
}

void TFormRowanMonitor::RefreshGaugeDetails()
{
    // Filled under the lock and shown after it, so no widget signal can run while the list is
    // locked.
    QString name, connection, linked, location, logging, typeName;
    int status = 3;
    bool found = false, climate = false;
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (const TGaugeItem *gauge = GaugeOf(SelectedGaugeID)) {
            found = true;
            name = gauge->Description;
            connection = FormRowanMonitorImpl::ConnectionText(*gauge);
            if (IGaugePanelLink *panel = Panel(gauge->CommsForm))
                status = panel->ConnectionStatus();
            linked = gauge->BatchFileName;
            location = gauge->Location;
            if (const TGaugeTypeItem *type = GaugeTypes.Find(gauge->GaugeTypeID)) {
                typeName = BatchTypeName(type->Category);
                climate = type->HasFlag(GaugeTypeFlags::Climate);
            }
            // Enabled logging is reported as running only while the gauge is connected. A gauge
            // set to log every 5 units but still at status 0 reads as off.
            logging = gauge->LoggingEnabled && status == 1
                          ? FormatText(LoadResString(SDashLoggingEvery),
                                       {gauge->Interval, IntervalUnitName(gauge->IntervalType)})
                          : LoadResString(SDashLoggingOff);
        }
    }
    PanelGaugeDetails->setVisible(found);
    if (!found)
        return;
    LabelGaugeNameValue->setText(name);
    LabelConnectionValue->setText(connection);
    LabelStatusValue->setText(FormRowanMonitorImpl::StatusText(status));
    LabelBatchTypeValue->setText(typeName);
    EditLinkedBatchName->setText(linked);
    // Text being typed is left alone, since this runs four times a second and setText would also
    // move the cursor. The flag keeps the resulting change signal from being taken for an edit.
    if (!EditLocation->hasFocus() && EditLocation->text() != location) {
        FUpdatingLocation = true;
        EditLocation->setText(location);
        FUpdatingLocation = false;
    }
    LabelLogging->setText(logging);
    PanelGaugeClimate->setVisible(climate);
}

void TFormRowanMonitor::RefreshStatistics()
{
    TPageItemClimate *tile = SelectedTile();
    QString linked;
    bool found = false;
    // The file name is copied under the lock; reading the file and filling the grid happen without
    // it.
    if (tile) {
        std::lock_guard lock(GaugeList().LockObject());
        if (const TGaugeItem *gauge = GaugeOf(tile->GaugeKey)) {
            found = true;
            linked = gauge->BatchFileName;
        }
    }
    if (!found)
        return;
    const QString path = DataFolder() + linked;
    // A gauge without a link, or whose file has gone, shows no grid. The empty name is tested
    // first, because the path is then just the folder.
    if (linked.isEmpty() || !QFileInfo(path).isFile()) {
        StringGridStats->hide();
        return;
    }
    // Name and type are set before the batches are requested, so that they belong to the file now
    // linked.
    tile->FileItem->FileName = path;
    tile->FileItem->FileType = FileTypeOf(false, path);
    const TBatchList *batches = tile->FileItem->Batches();
    const int n = batches ? batches->Count() : 0;
    // One column per batch, after the caption column. No batches leaves the captions alone.
    StringGridStats->setColumnCount(n + 1);
    QFont bold = StringGridStats->font();
    bold.setBold(true);
    // Cells are made on first use and kept. The text is written only when it differs, which spares
    // the grid repaints at four refreshes a second and leaves a selection in it undisturbed.
    const auto set = [&](int row, int column, const QString &text) {
        QTableWidgetItem *cell = StringGridStats->item(row, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            if (row == 0 || column == 0) {
                cell->setFont(bold);
                cell->setBackground(palette().button());
            }
            StringGridStats->setItem(row, column, cell);
        }
        if (cell->text() != text)
            cell->setText(text);
    };
    // The index is the grid row, and a null entry is a blank spacer row. The numbers in the set
    // calls below have to follow any change of order here.
    const TResStringRec *captions[FormRowanMonitorImpl::StatRows] = {
        nullptr,         &SDashStatLast,     &SDashStatReadings, &SDashStatMean,  &SDashStatCV,
        &SDashStatStdDev, &SDashStatMax,     &SDashStatMin,      &SDashStatRange, nullptr,
        &SDashStatOffset, nullptr,           &SDashStatHigh,     &SDashStatNominal, &SDashStatLow,
        nullptr,         &SDashStatAbove,    &SDashStatBelow,    &SDashStatPctAbove, &SDashStatPctBelow};
    // The caption column is 140 pixels, or as wide as its longest caption
    // needs in the font the grid draws it with (bold, with the cell's margins).
    const QFontMetrics captionMetrics(bold);
    // With a focus margin of 2 from the style this gives 2 * (2 + 1) + 2 = 8 pixels, so a caption
    // 150 pixels wide makes the column 158.
    const int cellMargins =
        2 * (StringGridStats->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGridStats) + 1) + 2;
    int captionWidth = 140;
    for (int row = 0; row < FormRowanMonitorImpl::StatRows; ++row) {
        const QString caption = captions[row] ? LoadResString(*captions[row]) : QString();
        set(row, 0, caption);
        captionWidth = std::max(captionWidth, captionMetrics.horizontalAdvance(caption) + cellMargins);
    }
    StringGridStats->setColumnWidth(0, captionWidth);
    // Stands for a limit, nominal value or count whose setting isn't applied in the batch, so that
    // a stored but inactive value isn't shown as real.
    const QString dash = QStringLiteral("-");
    for (int c = 0; c < n; ++c) {
        const TBatchItem &b = *batches->GetItem(c);
        const int col = c + 1;
        set(0, col, b.Description);
        // Stays empty when the batch has no counted row. The search runs from the end and stops at
        // the first counted row.
        QString lastReading;
        for (int row = b.Rows - 1; row >= 0; --row)
            if (b.IsCounted(row)) {
                lastReading = FormRowanMonitorImpl::WithUnits(b.FormatReading(b.GetReading(row)), b);
                break;
            }
        set(1, col, lastReading);
        set(2, col, QString::number(b.Readings));
        set(3, col, FormRowanMonitorImpl::WithUnits(b.FormatReading(b.GetMean()), b));
        set(4, col, QString::asprintf("%.1f", b.GetCoefficientOfVariation()));
        set(5, col, FormRowanMonitorImpl::WithUnits(b.FormatSpread(b.GetStdDev()), b));
        set(6, col, FormRowanMonitorImpl::WithUnits(b.FormatReading(b.GetMax()), b));
        set(7, col, FormRowanMonitorImpl::WithUnits(b.FormatReading(b.GetMin()), b));
        // Both ends are rounded before subtracting, so the range agrees with the maximum and
        // minimum shown above it. At one decimal, 20.44 and 20.36 both show as 20.4 and give 0.0,
        // where the raw difference of 0.08 would show as 0.1.
        const double range = b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMax())) -
                             b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMin()));
        set(8, col, FormRowanMonitorImpl::WithUnits(FormatFixed(range, b.BatchResolution, FormRowanMonitorImpl::DecimalPoint()), b));
        set(10, col, FormRowanMonitorImpl::WithUnits(b.FormatReading(b.Offset), b));
        set(12, col, b.HighLimitApplied ? FormRowanMonitorImpl::WithUnits(b.FormatReading(b.HighLimit), b) : dash);
        set(13, col, b.NominalApplied ? FormRowanMonitorImpl::WithUnits(b.FormatReading(b.Nominal), b) : dash);
        set(14, col, b.LowLimitApplied ? FormRowanMonitorImpl::WithUnits(b.FormatReading(b.LowLimit), b) : dash);
        set(16, col, b.HighLimitApplied ? QString::number(b.GetCountAboveHigh()) : dash);
        set(17, col, b.LowLimitApplied ? QString::number(b.GetCountBelowLow()) : dash);
        set(18, col, b.HighLimitApplied ? QString::asprintf("%.1f%%", b.GetPercentAboveHigh()) : dash);
        set(19, col, b.LowLimitApplied ? QString::asprintf("%.1f%%", b.GetPercentBelowLow()) : dash);
        // The spacer rows get empty cells of their own in each batch column.
        for (int row : {9, 11, 15})
            set(row, col, QString());
    }
    StringGridStats->show();
}

void TFormRowanMonitor::UpdateActions()
{
    // Everything starts as false, so without a selected gauge the actions that depend on one end
    // up disabled. The two actions for all gauges aren't touched here and stay enabled.
    bool exists = false, hasPanel = false, connectable = false, hasThread = false, live = false, climate = false,
         linked = false, logging = false, warning = false;
    int status = 3;
    IGaugePanelLink *panel = nullptr;
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (const TGaugeItem *gauge = GaugeOf(SelectedGaugeID)) {
            exists = true;
            panel = Panel(gauge->CommsForm);
            linked = !gauge->BatchFileName.isEmpty();
            logging = gauge->LoggingEnabled;
            warning = gauge->Warning;
            if (const TGaugeTypeItem *type = GaugeTypes.Find(gauge->GaugeTypeID)) {
                live = type->HasFlag(GaugeTypeFlags::LiveReadings);
                climate = type->HasFlag(GaugeTypeFlags::Climate);
            }
        }
    }
    if (panel) { // asked without the list's lock
        hasPanel = true;
        connectable = panel->GaugeConnectable();
        hasThread = panel->Thread() != nullptr;
        status = panel->ConnectionStatus();
    }
    // A comms thread marks a connection that exists or is under way, so connecting needs its
    // absence and disconnecting its presence.
    ActionConnect->setEnabled(hasPanel && connectable && !hasThread);
    // Status 2 is a disconnection already in progress, which mustn't be requested twice.
    ActionDisconnect->setEnabled(hasPanel && hasThread && connectable && status != 2);
    ActionSelectBatch->setEnabled(exists && live);
    ActionViewBatch->setEnabled(linked && live);
    ActionRemoveBatch->setEnabled(linked && live);
    // Start and stop share these conditions and differ only in the logging flag, so at most one of
    // them is enabled. A linked climate gauge at status 1 with a thread and logging off offers
    // start.
    const bool canLog = linked && climate && status == 1 && hasThread;
    ActionStart->setEnabled(canLog && !logging);
    ActionStop->setEnabled(canLog && logging);
    // The zoom in force has its own action disabled, leaving the other one to switch to.
    ActionFitToWidth->setEnabled(PageDesignerMain->ZoomType() != TZoomType::ztPageWidth);
    ActionShowAll->setEnabled(PageDesignerMain->ZoomType() != TZoomType::ztFullPage);
    ActionClearWarning->setEnabled(warning);
    ActionRemoveGauge->setEnabled(exists);
}

QAction *TFormRowanMonitor::PaneAction(TPaneAction role) const
{
    // Roles this pane doesn't serve give null, so the caller has to check before using the result.
    switch (role) {
    case TPaneAction::ConnectAll: return ActionConnectGauges;
    case TPaneAction::DisconnectAll: return ActionDisconnectGauges;
    case TPaneAction::ConnectGauge: return ActionConnect;
    case TPaneAction::DisconnectGauge: return ActionDisconnect;
    case TPaneAction::ClearWarning: return ActionClearWarning;
    default: return nullptr;
    }
}

// ---- Gauge actions -------------------------------------------------------------------

void TFormRowanMonitor::ConnectKeys(bool connect, bool selectedOnly)
{
    // The forms are gathered under the lock and called after it. A QPointer turns null when its
    // form is deleted, so a form that goes during an earlier call in the loop is skipped.
    std::vector<QPointer<QObject>> forms;
    {
        std::lock_guard lock(GaugeList().LockObject());
        for (int i = 0; i < GaugeList().Count(); ++i) {
            const TGaugeItem &gauge = *GaugeList().GetItem(i);
            if (selectedOnly && gauge.GaugeID != SelectedGaugeID)
                continue;
            IGaugePanelLink *panel = Panel(gauge.CommsForm);
            // Picks the gauges not yet in the wanted state: when connecting, those without a
            // thread; when disconnecting, those with one.
            if (panel && (panel->Thread() != nullptr) != connect)
                forms.emplace_back(gauge.CommsForm);
        }
    }
    for (const QPointer<QObject> &form : forms) {
        IGaugePanelLink *panel = Panel(form.data());
        if (!panel)
            continue;
        // A gauge that can't be connected is passed over when connecting, while a disconnection is
        // requested without asking that.
        if (connect && panel->GaugeConnectable())
            panel->ConnectGauge(1, true);
        else if (!connect)
            panel->DisconnectGauge(false);
    }
}

void TFormRowanMonitor::ActionConnectGaugesExecute() { ConnectKeys(true, false); }
void TFormRowanMonitor::ActionDisconnectGaugesExecute() { ConnectKeys(false, false); }
void TFormRowanMonitor::ActionConnectExecute() { ConnectKeys(true, true); }
void TFormRowanMonitor::ActionDisconnectExecute() { ConnectKeys(false, true); }

void TFormRowanMonitor::ActionSelectBatchExecute()
{
    // Without a dialog the action does nothing, here as in ActionStartExecute.
    TFormSelectBatch *picker = FormSelectBatch();
    if (!picker)
        return;
    const QString dataFolder = DataFolder();
    {
        std::lock_guard lock(GaugeList().LockObject());
        const TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        const TGaugeTypeItem *type = GaugeTypes.Find(gauge->GaugeTypeID);
        // One gauge type takes climate batches and the others single ones; a gauge whose type
        // isn't found is treated as one of the others, with 3 as its batch type.
        const bool rowan3 = type && type->TypeId == QLatin1String(GaugeTypeIdHolly);
        picker->WantedFileType = rowan3 ? FileTypes::ClimateBatch : FileTypes::SingleBatch;
        picker->NewBatchType = type ? type->Category : 3;
        picker->CurrentFile = dataFolder + gauge->BatchFileName;
    }
    picker->DataFolder = dataFolder;
    // The dialog runs without the lock, as holding it until the user answers would block every
    // thread that needs the list.
    if (Prompts().ShowModal(*picker) != QDialog::Accepted)
        return;
    const QString picked = picker->SelectedBatchName();
    if (picked.isEmpty())
        return;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Found again by key, because the list may have changed while the dialog was open.
        TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        if (IGaugePanelLink *panel = Panel(gauge->CommsForm))
            if (TThreadGaugeComms *thread = panel->Thread()) {
                // The running thread gets its interval anew for the new file, with 0 meaning no
                // logging, and the last tick is reset so that timing starts over.
                thread->SetLoggingInterval(
                    gauge->LoggingEnabled ? IntervalToMilliseconds(gauge->Interval, gauge->IntervalType) : 0);
                thread->SetLastLogTick(0);
            }
        // One gauge per file: the link moves.
        for (int i = 0; i < GaugeList().Count(); ++i)
            if (GaugeList().GetItem(i)->BatchFileName == picked)
                GaugeList().GetItem(i)->BatchFileName.clear();
        // Set after the loop above, not before it: picking the file the gauge already has would
        // otherwise clear the link just made.
        gauge->BatchFileName = picked;
    }
    SaveGauges();
    RefreshGaugeDetails();
    RefreshStatistics();
}

void TFormRowanMonitor::ActionViewBatchExecute()
{
    QString linked;
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (const TGaugeItem *gauge = GaugeOf(SelectedGaugeID))
            linked = gauge->BatchFileName;
    }
    if (linked.isEmpty())
        return;
    // A host opens the file itself; the hook serves a pane without one. With neither, nothing
    // happens.
    if (Host())
        Host()->ShowBatchFile(DataFolder() + linked);
    else if (OnViewBatch)
        OnViewBatch(DataFolder() + linked);
}

void TFormRowanMonitor::ActionRemoveBatchExecute()
{
    // Logging ends before the link goes, so the thread isn't left logging for a gauge without a
    // file. It takes the lock itself and so has to stay outside the block below.
    ActionStopExecute();
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        gauge->BatchFileName.clear();
    }
    // Empties the tile's batches at once, so the old readings leave the page with the next
    // repaint.
    if (TPageItemClimate *tile = SelectedTile())
        tile->FileItem->Batches()->Clear();
    PageEditorMain->update();
    SaveGauges();
    RefreshGaugeDetails();
    StringGridStats->hide();
}

void TFormRowanMonitor::ActionStartExecute()
{
    TFormSetInterval *dialog = FormSetInterval();
    if (!dialog)
        return;
    {
        std::lock_guard lock(GaugeList().LockObject());
        const TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        // The dialog is offered at least 1, so a gauge whose stored interval is 0 starts from a
        // usable value.
        dialog->SetInterval(std::max(1, gauge->Interval));
        dialog->SetIntervalType(gauge->IntervalType);
        dialog->SetLimitReadings(gauge->LimitReadings);
        dialog->SetLimitReadingCount(gauge->LimitReadingCount);
    }
    if (Prompts().ShowModal(*dialog) != QDialog::Accepted)
        return;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Nothing has been changed up to this point, so a cancelled dialog leaves the gauge as it
        // was. The gauge is looked up again for the same reason as after the batch picker.
        TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        gauge->Interval = dialog->Interval();
        gauge->IntervalType = std::uint8_t(dialog->IntervalType());
        gauge->LimitReadings = dialog->LimitReadings();
        gauge->LimitReadingCount = dialog->LimitReadingCount();
        gauge->LoggingEnabled = true;
        if (IGaugePanelLink *panel = Panel(gauge->CommsForm))
            if (TThreadGaugeComms *thread = panel->Thread()) {
                // The thread keeps its own interval in milliseconds, so the gauge's new values
                // have to be handed to it as well as saved.
                thread->SetLoggingInterval(IntervalToMilliseconds(gauge->Interval, gauge->IntervalType));
                thread->SetLastLogTick(0); // the first sample at once
            }
    }
    SaveGauges();
    RefreshGaugeDetails();
}

void TFormRowanMonitor::ActionStopExecute()
{
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeOf(SelectedGaugeID);
        if (!gauge)
            return;
        // The flag is what gets saved, and the 0 below stops the running thread. Interval and
        // limits are kept, so the next start offers them again.
        gauge->LoggingEnabled = false;
        if (IGaugePanelLink *panel = Panel(gauge->CommsForm))
            if (TThreadGaugeComms *thread = panel->Thread())
                thread->SetLoggingInterval(0);
    }
    SaveGauges();
    RefreshGaugeDetails();
}

void TFormRowanMonitor::ActionFitToWidthExecute()
{
    PageDesignerMain->SetZoomType(TZoomType::ztPageWidth);
    // Remembered for the next BuildGaugeTiles, which would otherwise return to the earlier zoom.
    Settings().GetSetting(QStringLiteral("MonitorZoom"))->SetAsInteger(0);
}

void TFormRowanMonitor::ActionShowAllExecute()
{
    PageDesignerMain->SetZoomType(TZoomType::ztFullPage);
    Settings().GetSetting(QStringLiteral("MonitorZoom"))->SetAsInteger(1);
}

void TFormRowanMonitor::ActionClearWarningExecute()
{
    const std::int32_t key = SelectedGaugeID;
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeOf(key);
        if (!gauge)
            return;
        // LastReadingTime is left as it is, so the readings that raised the warning aren't tested
        // again and only newer ones can bring it back.
        gauge->Warning = false;
    }
    SaveGauges();
    // Tiles hold their own copy of the flag, and the details timer doesn't refresh it.
    for (TPageItemClimate *tile : Tiles())
        if (tile->GaugeKey == key)
            tile->Warning = false;
    PageEditorMain->update();
}

void TFormRowanMonitor::ActionRemoveGaugeExecute()
{
    // Kept in a local so that the whole removal concerns the gauge the question was asked about,
    // even if the selection changes meanwhile.
    const std::int32_t key = SelectedGaugeID;
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (!GaugeOf(key))
            return;
    }
    // Asked before anything is touched, so a refusal leaves monitors, form and list entry as they
    // were.
    if (Prompts().Message(this, LoadResString(SDashRemoveGaugeQuestion), QString(),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) != QMessageBox::Yes)
        return;
    // The monitors first: none may read the gauge while it goes.
    StopMonitors();
    QObject *form = nullptr;
    void *node = nullptr;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Form and node are taken out of the gauge under the lock and destroyed after it, which
        // keeps the slow part of the removal from blocking the list.
        if (TGaugeItem *gauge = GaugeOf(key)) {
            form = gauge->CommsForm;
            node = gauge->TreeNode;
            gauge->CommsForm = nullptr; // nobody finds what is going
            gauge->TreeNode = nullptr;
        }
    }
    // The hook takes over disposal of form and node. Without it they are freed here, after the
    // gauge has been disconnected; either may be null, as deleting null does nothing.
    if (OnFreeGauge) {
        OnFreeGauge(key, form, node);
    } else {
        if (IGaugePanelLink *panel = Panel(form))
            panel->DisconnectGauge(true);
        delete form;
        delete static_cast<QTreeWidgetItem *>(node);
    }
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeList &gauges = GaugeList();
        // Runs backwards because a deletion shifts the later entries down, and a forward loop
        // would skip the one after it.
        for (int i = gauges.Count() - 1; i >= 0; --i)
            if (gauges.GetItem(i)->GaugeID == key)
                gauges.Delete(i);
    }
    SaveGauges();
    // Cleared before the rebuild, so that the details panel is hidden and no action refers to the
    // removed gauge.
    SelectedGaugeID = -1;
    if (OnGaugesChanged)
        OnGaugesChanged();
    // Needed for the remaining gauges as well, since StopMonitors ended their monitors too.
    BuildGaugeTiles();
}

void TFormRowanMonitor::EditLocationChange()
{
    // Ignores text set by RefreshGaugeDetails, which would otherwise be written back as if the
    // user had typed it.
    if (FUpdatingLocation)
        return;
    const QString text = EditLocation->text();
    bool changed = false;
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Each keystroke arrives here, so an unchanged text is filtered out to avoid saving the
        // list for nothing. Without a selected gauge nothing is stored.
        if (TGaugeItem *gauge = GaugeOf(SelectedGaugeID); gauge && gauge->Location != text) {
            gauge->Location = text;
            changed = true;
        }
    }
    if (changed)
        SaveGauges();
    // The tile's footer is a copy of the location, so it follows the typing here instead of
    // waiting for the next rebuild.
    for (TPageItemClimate *tile : Tiles())
        if (tile->GaugeKey == SelectedGaugeID)
            tile->Footer = text;
    PageEditorMain->update();
}
