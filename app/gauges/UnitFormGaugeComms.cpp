/*
 * Runs one gauge's panel: it opens and closes the connection, lists the gauge's batches, saves
 * downloaded ones as files and edits the gauge's stored settings. ConnectGauge creates and wires a
 * communication thread whose events come back to the Thread... handlers; a connected thread is
 * asked for its batch list, and a chosen selection is marked, downloaded and written by
 * SaveDownloadedBatches. FConnectionStatus, FThread and the FAlive token describe the current
 * connection, and FRefreshing separates filling the controls from user edits. Gauge and type data
 * sit in shared locked lists, so methods copy what they need under the lock and open most dialogs
 * after releasing it.
 */
#include "app/gauges/UnitFormGaugeComms.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitFormDownloadTags.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/registry/UnitGaugeThreads.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "comms/ports/UnitEnumComPort.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/Animate2.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/batch/UnitIntervalConvert.h"
#include "core/files/UnitSafeName.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitTickCount.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Each thread connection has its token: events of a thread the panel let go
// of (or of a panel that is gone) find no panel and do nothing.
struct TFormGaugeComms::TAlive
{
    // Set by WireThread and cleared on disconnect, on thread end and in the destructor. A
    // reconnect makes a new token, so a late event of the old thread still finds null here and
    // cannot reach the new connection.
    TFormGaugeComms *Panel = nullptr;
};

// Counts the panel's thread events on the stack: a wait for the thread from
// inside one of them could never end.
class TFormGaugeComms::TEventScope
{
public:
    // The count goes up before the handler runs, and DisconnectGauge reads it to choose between
    // waiting for the thread and letting it go.
    explicit TEventScope(TFormGaugeComms *panel) : FPanel(panel) { ++panel->FEventDepth; }
    ~TEventScope()
    {
        // A handler can open a dialog during which the panel is destroyed; the QPointer is then
        // null and the count is left alone.
        if (FPanel)
            --FPanel->FEventDepth;
    }

private:
    QPointer<TFormGaugeComms> FPanel;
};

namespace FormGaugeCommsImpl {

// For this many milliseconds after a failure ConnectGauge returns without trying, except for gauge
// kinds 3 and 4. With a failure at tick 100000, a call at 120000 is dropped and one at 130000 goes
// ahead.
constexpr std::uint32_t HoldOffMs = 30000;

// Puts a caption and a field in one row widget and hands that row back through panel as well, so
// that RefreshGaugeInfo can hide caption and field together. The field may come without a parent:
// the row takes ownership of it.
QWidget *Row(QWidget *parent, const QString &caption, QWidget *field, QWidget **panel, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(8, 2, 8, 2);
    auto *label = new QLabel(caption, w);
    label->setMinimumWidth(180);
    layout->addWidget(label);
    field->setParent(w);
    layout->addWidget(field, 1);
    *panel = w;
    return w;
}

// A caption with its value below it: long gauge names wrap within the
// narrow gauge column.
QLabel *InfoLabel(QVBoxLayout *layout, const QString &caption, QWidget *parent)
{
    // Only the value label is returned, since the caption never changes after this; the parent
    // owns both.
    auto *c = new QLabel(caption, parent);
    QFont bold = c->font();
    bold.setBold(true);
    c->setFont(bold);
    auto *value = new QLabel(parent);
    value->setWordWrap(true);
    value->setContentsMargins(12, 0, 0, 4);
    layout->addWidget(c);
    layout->addWidget(value);
    return value;
}

QIcon BatchIcon()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x305070));
    p.setBrush(QColor(0xE8F0F8));
    p.drawRect(2, 1, 11, 13);
    // Gives three text lines, at y = 4, 7 and 10, inside the page outline.
    for (int y = 4; y < 13; y += 3)
        p.drawLine(4, y, 11, y);
    return QIcon(pixmap);
}

} // namespace FormGaugeCommsImpl

using namespace FormGaugeCommsImpl;

// Builds the whole panel in code: actions first because the buttons and the menu use them, then
// the two pages, the gauge column and finally the settings handlers. The widgets belong to the
// panel through their Qt parents. No connection is made here.
TFormGaugeComms::TFormGaugeComms(QWidget *parent) : TDockedPane(parent)
{
    setObjectName(QStringLiteral("FormGaugeComms"));

    // Actions.
    ActionDownload = new QAction(LoadResString(SDownload), this);
    ActionDownload->setObjectName(QStringLiteral("ActionDownload"));
    ActionDownload->setToolTip(LoadResString(SDownload));
    connect(ActionDownload, &QAction::triggered, this, [this] { ActionDownloadExecute(); });
    ActionViewBatch = new QAction(QStringLiteral("..."), this);
    ActionViewBatch->setObjectName(QStringLiteral("ActionViewBatch"));
    ActionViewBatch->setToolTip(LoadResString(SViewLinkedBatch));
    connect(ActionViewBatch, &QAction::triggered, this, [this] { ActionViewBatchExecute(); });
    ActionRemoveBatchLink = new QAction(QStringLiteral("X"), this);
    ActionRemoveBatchLink->setObjectName(QStringLiteral("ActionRemoveBatchLink"));
    ActionRemoveBatchLink->setToolTip(LoadResString(SRemoveBatchLink));
    connect(ActionRemoveBatchLink, &QAction::triggered, this, [this] { ActionRemoveBatchLinkExecute(); });
    PopupMenuGaugeComms = new QMenu(this);
    PopupMenuGaugeComms->setObjectName(QStringLiteral("PopupMenuGaugeComms"));
    PopupMenuGaugeComms->addAction(ActionDownload);

    // Left: tabs over the two pages.
    VostTabGaugeComms = new TVostTab2003(this);
    VostTabGaugeComms->setObjectName(QStringLiteral("VostTabGaugeComms"));
    // The order of the captions must match the order in which pages are added to
    // NotebookGaugeComms, because the tab index is used directly as the page index.
    VostTabGaugeComms->SetTabs({LoadResString(SGaugeBatches), LoadResString(SGaugeSettings)});
    VostTabGaugeComms->setFixedHeight(24);
    NotebookGaugeComms = new QStackedWidget(this);
    NotebookGaugeComms->setObjectName(QStringLiteral("NotebookGaugeComms"));
    // With no tab selected the index can be below zero; it is raised to 0 so that a page stays in
    // view.
    VostTabGaugeComms->OnChange = [this](QObject *) {
        NotebookGaugeComms->setCurrentIndex(std::max(0, VostTabGaugeComms->TabIndex()));
    };

    auto *pageBatches = new QWidget(NotebookGaugeComms);
    auto *batchesLayout = new QVBoxLayout(pageBatches);
    batchesLayout->setContentsMargins(0, 0, 0, 0);
    ListViewGauge = new QTreeWidget(pageBatches);
    ListViewGauge->setObjectName(QStringLiteral("ListViewGauge"));
    ListViewGauge->setColumnCount(2);
    ListViewGauge->setHeaderLabels({LoadResString(SBatchID), LoadResString(SNoOfReadings)});
    ListViewGauge->setColumnWidth(0, 175);
    ListViewGauge->setColumnWidth(1, 120);
    // The rows are sorted by FillBatchList, so the headers offer no sorting of their own.
    ListViewGauge->header()->setSectionsClickable(false);
    ListViewGauge->setRootIsDecorated(false);
    ListViewGauge->setItemsExpandable(false);
    // Several batches can be picked for one download; DownloadSelectedBatches reads this
    // selection.
    ListViewGauge->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewGauge->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewGauge->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewGauge->setDragEnabled(true);
    ListViewGauge->setDragDropMode(QAbstractItemView::DragOnly);
    ListViewGauge->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position arrives in viewport coordinates, so it is mapped through
    // the viewport and not through the tree widget, which would be off by the header's height.
    connect(ListViewGauge, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuGaugeComms->popup(ListViewGauge->viewport()->mapToGlobal(pos)); });
    connect(ListViewGauge, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    batchesLayout->addWidget(ListViewGauge, 1);
    PanelInstructions = new QWidget(pageBatches);
    PanelInstructions->setObjectName(QStringLiteral("PanelInstructions"));
    PanelInstructions->setFixedHeight(145);
    auto *instructionsLayout = new QVBoxLayout(PanelInstructions);
    auto *heading = new QLabel(LoadResString(SBatchTransferInstructions), PanelInstructions);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    LabelInstructions = new QLabel(PanelInstructions);
    LabelInstructions->setObjectName(QStringLiteral("LabelInstructions"));
    LabelInstructions->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelInstructions->setWordWrap(true);
    instructionsLayout->addWidget(heading);
    instructionsLayout->addWidget(LabelInstructions, 1);
    batchesLayout->addWidget(PanelInstructions);
    NotebookGaugeComms->addWidget(pageBatches);

    auto *pageSettings = new QWidget(NotebookGaugeComms);
    auto *settingsLayout = new QVBoxLayout(pageSettings);
    settingsLayout->setContentsMargins(0, 16, 0, 0);
    settingsLayout->setSpacing(4);
    PanelLinkedBatch = new QWidget(pageSettings);
    PanelLinkedBatch->setObjectName(QStringLiteral("PanelLinkedBatch"));
    {
        auto *layout = new QVBoxLayout(PanelLinkedBatch);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->addWidget(new QLabel(LoadResString(SLinkedBatchText), PanelLinkedBatch));
        auto *line = new QHBoxLayout;
        EditLinkedBatchName = new QLineEdit(PanelLinkedBatch);
        EditLinkedBatchName->setObjectName(QStringLiteral("EditLinkedBatchName"));
        EditLinkedBatchName->setReadOnly(true);
        line->addWidget(EditLinkedBatchName, 1);
        auto *view = new QToolButton(PanelLinkedBatch);
        // The button takes its text, tooltip and enabled state from the action, and a click
        // triggers the action.
        view->setDefaultAction(ActionViewBatch);
        auto *unlink = new QToolButton(PanelLinkedBatch);
        unlink->setDefaultAction(ActionRemoveBatchLink);
        line->addWidget(view);
        line->addWidget(unlink);
        layout->addLayout(line);
    }
    settingsLayout->addWidget(PanelLinkedBatch);
    // Created without a parent; Row gives it one a few lines below. The combo boxes that follow
    // work the same way.
    EditPinCode = new QLineEdit;
    EditPinCode->setObjectName(QStringLiteral("EditPinCode"));
    EditPinCode->setMaxLength(16);
    EditPinCode->setEchoMode(QLineEdit::Password);
    settingsLayout->addWidget(Row(pageSettings, LoadResString(SPinCode), EditPinCode, &PanelPinCode, "PanelPinCode"));
    ComboBoxComPort = new QComboBox;
    ComboBoxComPort->setObjectName(QStringLiteral("ComboBoxComPort"));
    settingsLayout->addWidget(
        Row(pageSettings, LoadResString(SComPort), ComboBoxComPort, &PanelComPort, "PanelComPort"));
    ComboBoxBaudRate = new QComboBox;
    ComboBoxBaudRate->setObjectName(QStringLiteral("ComboBoxBaudRate"));
    settingsLayout->addWidget(
        Row(pageSettings, LoadResString(SBaudRateLive), ComboBoxBaudRate, &PanelBaudRate, "PanelBaudRate"));
    ComboBoxGaugeUnits = new QComboBox;
    ComboBoxGaugeUnits->setObjectName(QStringLiteral("ComboBoxGaugeUnits"));
    settingsLayout->addWidget(
        Row(pageSettings, LoadResString(SGaugeUnits), ComboBoxGaugeUnits, &PanelGaugeUnits, "PanelGaugeUnits"));
    PanelAutoConnect = new QWidget(pageSettings);
    PanelAutoConnect->setObjectName(QStringLiteral("PanelAutoConnect"));
    {
        auto *layout = new QVBoxLayout(PanelAutoConnect);
        layout->setContentsMargins(8, 2, 8, 2);
        CheckBoxAutoConnect = new QCheckBox(LoadResString(SAutoConnect), PanelAutoConnect);
        CheckBoxAutoConnect->setObjectName(QStringLiteral("CheckBoxAutoConnect"));
        auto *text = new QLabel(LoadResString(SAutoConnectText), PanelAutoConnect);
        text->setWordWrap(true);
        layout->addWidget(CheckBoxAutoConnect);
        layout->addWidget(text);
    }
    settingsLayout->addWidget(PanelAutoConnect);
    settingsLayout->addStretch(1);
    NotebookGaugeComms->addWidget(pageSettings);

    // Right: the gauge.
    PanelGaugeInfo = new QWidget(this);
    PanelGaugeInfo->setObjectName(QStringLiteral("PanelGaugeInfo"));
    PanelGaugeInfo->setFixedWidth(181);
    auto *infoLayout = new QVBoxLayout(PanelGaugeInfo);
    ImageGauge = new QLabel(PanelGaugeInfo);
    ImageGauge->setObjectName(QStringLiteral("ImageGauge"));
    ImageGauge->setAlignment(Qt::AlignCenter);
    ImageGauge->setFixedHeight(184);
    infoLayout->addWidget(ImageGauge);
    auto *signs = new QHBoxLayout;
    AnimateBitmapSearch = new TAnimateBitmap(PanelGaugeInfo);
    AnimateBitmapSearch->setObjectName(QStringLiteral("AnimateBitmapSearch"));
    AnimateBitmapSearch->setFixedWidth(32);
    AnimateBitmapSearch->SetBitMap(SearchAnimationStrip(7, 32));
    // Must equal the frame count the strip was made with just above.
    AnimateBitmapSearch->SetFrameCount(7);
    AnimateBitmapSearch->SetInterval(100);
    AnimateBitmapSearch->SetTransparentColor(0xFF00FF);
    ImageBlueTooth = new QLabel(PanelGaugeInfo);
    ImageBlueTooth->setObjectName(QStringLiteral("ImageBlueTooth"));
    ImageBlueTooth->setPixmap(GaugeBitmap(QStringLiteral("BTLOGO")));
    signs->addWidget(AnimateBitmapSearch);
    signs->addStretch(1);
    signs->addWidget(ImageBlueTooth);
    infoLayout->addLayout(signs);
    PanelWelcome = new QWidget(PanelGaugeInfo);
    PanelWelcome->setObjectName(QStringLiteral("PanelWelcome"));
    // Without this the white Window colour set below would not be painted behind the welcome
    // image.
    PanelWelcome->setAutoFillBackground(true);
    QPalette white = PanelWelcome->palette();
    white.setColor(QPalette::Window, Qt::white);
    PanelWelcome->setPalette(white);
    auto *welcomeLayout = new QVBoxLayout(PanelWelcome);
    ImageWelcome = new QLabel(PanelWelcome);
    ImageWelcome->setObjectName(QStringLiteral("ImageWelcome"));
    ImageWelcome->setFixedSize(128, 128);
    ImageWelcome->setAlignment(Qt::AlignCenter);
    welcomeLayout->addWidget(ImageWelcome, 0, Qt::AlignCenter);
    infoLayout->addWidget(PanelWelcome);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(1);
    LabelGaugeTypeValue = InfoLabel(labels, LoadResString(SGaugeLabel), PanelGaugeInfo);
    LabelGaugeTypeValue->setObjectName(QStringLiteral("LabelGaugeTypeValue"));
    LabelConnectionValue = InfoLabel(labels, LoadResString(SConnectionLabel), PanelGaugeInfo);
    LabelConnectionValue->setObjectName(QStringLiteral("LabelConnectionValue"));
    LabelStatusValue = InfoLabel(labels, LoadResString(SStatusLabel), PanelGaugeInfo);
    LabelStatusValue->setObjectName(QStringLiteral("LabelStatusValue"));
    LabelBatchTypeValue = InfoLabel(labels, LoadResString(STypeLabel), PanelGaugeInfo);
    LabelBatchTypeValue->setObjectName(QStringLiteral("LabelBatchTypeValue"));
    infoLayout->addLayout(labels);
    infoLayout->addStretch(1);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(VostTabGaugeComms);
    left->addWidget(NotebookGaugeComms, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 1);
    layout->addWidget(PanelGaugeInfo);

    // Settings page handlers.
    connect(CheckBoxAutoConnect, &QCheckBox::clicked, this, [this](bool checked) {
        SaveGauge([checked](TGaugeItem &g) { g.AutoConnect = checked; });
    });
    // Each edit is stored at once, and Authenticate follows from the text: typing "1234" turns it
    // on, emptying the field turns it off.
    connect(EditPinCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        SaveGauge([text](TGaugeItem &g) {
            g.PinCode = text;
            g.Authenticate = !text.isEmpty();
        });
    });
    // This signal also fires when the list is cleared or refilled by code. Without the FRefreshing
    // check an emptied box would count as an unreadable number and store the fallback of 9600.
    connect(ComboBoxBaudRate, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (FRefreshing)
            return;
        bool ok = false;
        const int baud = text.toInt(&ok);
        SaveGauge([baud, ok](TGaugeItem &g) { g.BaudRate = ok ? baud : 9600; });
    });
    // The unit number comes from the item's data, not from its position, since units the gauge
    // type lacks are left out of the list. An index below zero means the box has just been
    // emptied.
    connect(ComboBoxGaugeUnits, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FRefreshing || index < 0)
            return;
        const auto unit = std::uint8_t(ComboBoxGaugeUnits->itemData(index).toInt());
        SaveGauge([unit](TGaugeItem &g) { g.GaugeUnits = unit; });
    });
    // ComboBoxComPortChange does not go through SaveGauge and has no such check itself, so this is
    // the one place that keeps a refill of the list from changing the gauge's port.
    connect(ComboBoxComPort, &QComboBox::currentIndexChanged, this, [this] {
        if (!FRefreshing)
            ComboBoxComPortChange();
    });

    // Serial ports can appear and vanish while the program runs, so the list is read again at
    // every change of page.
    connect(NotebookGaugeComms, &QStackedWidget::currentChanged, this, [this] { FillComPorts(); });

    // Only prepared here: PaneShown starts it and PaneHidden stops it.
    TimerForceBatchMode = new QTimer(this);
    TimerForceBatchMode->setInterval(1000);
    connect(TimerForceBatchMode, &QTimer::timeout, this, [this] { TimerForceBatchModeTimer(); });

    ApplyUIFont(this);
    ListViewGauge->setAttribute(Qt::WA_OpaquePaintEvent); // drawn whole, without flicker
    // Status 3 is disconnected. The call touches labels, the animation and the instructions panel,
    // so it has to come after they are built.
    SetConnectionStatus(3);
    FailureCount = 0;
    PanelWelcome->hide();
    VostTabGaugeComms->SetTabIndex(0);
    NotebookGaugeComms->setCurrentIndex(0);
    UpdateActions();
}

TFormGaugeComms::~TFormGaugeComms()
{
    // Ends the thread while the panel still exists. If the panel is being destroyed from inside
    // one of the thread's events, this lets the thread go without waiting for it.
    DisconnectGauge(true);
    if (FAlive)
        FAlive->Panel = nullptr;
}

// Defines the status numbers used throughout: 0 connecting, 1 connected, 2 disconnecting, and 3,
// like any other value, disconnected.
QString TFormGaugeComms::StatusText(std::uint8_t status)
{
    switch (status) {
    case 0: return LoadResString(SStatusConnecting);
    case 1: return LoadResString(SStatusConnected);
    case 2: return LoadResString(SStatusDisconnecting);
    default: return LoadResString(SStatusDisconnected);
    }
}

// Picks one of a pair of images per gauge kind, the lower index being the active one. Connecting
// still counts as inactive and disconnecting still as active: kind 0 gives 8 at status 0, 7 at
// status 1 and 2, and 8 again at status 3. A kind above 4 throws.
int TFormGaugeComms::GaugeStateImageIndex(std::uint8_t AKind, std::uint8_t AStatus)
{
    const bool active = AStatus == 1 || AStatus == 2;
    switch (AKind) {
    case 0: return active ? 7 : 8;
    case 1: return active ? 9 : 10;
    case 2: return active ? 13 : 14;
    case 3:
    case 4: return active ? 15 : 16;
    default: throw Exception(LoadResString(SInvalidGaugeKind));
    }
}

// Copies the kind under the lock and calls the host after releasing it. A gauge no longer in the
// list is skipped, and an unknown kind is logged and leaves the old image in place.
// FConnectionStatus must be up to date before the call.
void TFormGaugeComms::UpdateTreeIcon()
{
    std::uint8_t kind = 0;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID);
        if (!gauge)
            return;
        kind = gauge->GaugeType;
    }
    int image = -1;
    try {
        image = GaugeStateImageIndex(kind, FConnectionStatus);
    } catch (const Exception &e) {
        qCWarning(lcApp) << "gauge" << GaugeID << "has no tree image:" << e.Message();
        return;
    }
    if (Host())
        Host()->SetGaugeNodeImage(GaugeID, image);
}

// Shows a copy of the gauge's own screen, but only while the thread has that screen enabled and
// its requested mode is 0; otherwise the panel is hidden. Calls are needed after changes of
// thread, status or mode, because nothing here watches them.
void TFormGaugeComms::UpdateWelcomeImage()
{
    if (FThread && FThread->GetScreenEnabled() && FThread->GetRequestedMode() == 0) {
        TScreenAspen screen;
        FThread->GetScreen(screen);
        QImage image(screen.Width(), screen.Height(), QImage::Format_Indexed8);
        QList<QRgb> colours;
        // QRgb holds alpha in its top byte, so it is set to FF to make each of the 256 palette
        // colours opaque.
        for (int i = 0; i < 256; ++i)
            colours << (0xFF000000u | TScreenAspen::PaletteColour(i));
        image.setColorTable(colours);
        // Copied row by row because QImage pads each row to a multiple of four bytes: a screen 130
        // pixels wide takes 132 bytes a row in the image.
        for (int y = 0; y < screen.Height(); ++y)
            std::copy_n(screen.ScanLine(y), screen.Width(), image.scanLine(y));
        ImageWelcome->setPixmap(QPixmap::fromImage(image));
        PanelWelcome->show();
    } else {
        PanelWelcome->hide();
    }
}

// Tells whether a connection can be tried at all: kind 0 needs a Bluetooth stack, kinds 1 and 2
// always qualify, and other kinds or a gauge missing from the list do not.
bool TFormGaugeComms::GaugeConnectable()
{
    const bool stack = DetectBlueToothStack() != BlueToothStackNone; // before the gauge list's lock
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID);
    if (!gauge)
        return false;
    switch (gauge->GaugeType) {
    case 0: return stack;
    case 1:
    case 2: return true;
    default: return false;
    }
}

// Every status change of the panel goes through here, so the label, the search animation and the
// listeners stay in step. It changes the display only and neither starts nor stops the thread.
void TFormGaugeComms::SetConnectionStatus(std::uint8_t status)
{
    FConnectionStatus = status;
    UpdateWelcomeImage();
    // The instructions appear only when connected and when there is text; RefreshGaugeInfo repeats
    // this test because it can change the text.
    PanelInstructions->setVisible(!LabelInstructions->text().isEmpty() && status == 1);
    AnimateBitmapSearch->setVisible(status == 0);
    AnimateBitmapSearch->SetPlay(status == 0);
    LabelStatusValue->setText(StatusText(status));
    Q_EMIT SelectionChanged(); // Connect and Disconnect follow the state
}

// Must run before the thread starts, or early events would be lost. Each handler is wrapped so
// that it first looks for the panel through the token and then counts itself in FEventDepth.
void TFormGaugeComms::WireThread(TThreadGaugeComms &thread)
{
    FAlive = std::make_shared<TAlive>();
    FAlive->Panel = this;
    // The handlers hold shared copies of the token, so it outlives both the panel and FAlive for
    // as long as the thread can still call.
    const auto alive = FAlive;
    auto event = [alive](void (TFormGaugeComms::*handler)()) {
        return [alive, handler] {
            if (TFormGaugeComms *panel = alive->Panel) {
                TEventScope scope(panel);
                (panel->*handler)();
            }
        };
    };
    thread.OnStatus = event(&TFormGaugeComms::ThreadStatus);
    thread.OnError = event(&TFormGaugeComms::ThreadError);
    thread.OnConnect = event(&TFormGaugeComms::ThreadConnect);
    thread.OnConnected = event(&TFormGaugeComms::ThreadConnected);
    thread.OnBatchList = event(&TFormGaugeComms::ThreadBatchList);
    thread.OnBatchReadings = event(&TFormGaugeComms::SaveDownloadedBatches);
    thread.OnDataIncoming = event(&TFormGaugeComms::ThreadDataIncoming);
    thread.OnDisconnect = event(&TFormGaugeComms::ThreadDisconnect);
    // Not counted in FEventDepth: ThreadTerminate clears FThread first, so a disconnect called
    // from within it returns at once and has no thread to wait for.
    thread.OnTerminate = [alive](TVostThread *) {
        if (TFormGaugeComms *panel = alive->Panel)
            panel->ThreadTerminate();
    };
}

// Replaces any current connection with a new one. It copies the gauge's settings, applies the
// hold-off, settles a shared serial port, then creates, wires and starts the thread. It returns
// before the gauge has answered; ThreadConnect or ThreadError reports the outcome. AShowErrors
// decides whether a failed attempt opens a message or is only logged.
void TFormGaugeComms::ConnectGauge(int AMode, bool AShowErrors)
{
    // Comes before every early return below, so a call that is then held off or cancelled still
    // leaves the gauge disconnected.
    DisconnectGauge(true);
    bool loggingEnabled = false;
    std::int32_t interval = 1;
    std::uint8_t intervalType = 0;
    std::uint8_t kind = 0;
    std::uint64_t address = 0;
    QString description;
    bool portShared = false;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID);
        if (!gauge)
            return;
        loggingEnabled = gauge->LoggingEnabled;
        // A stored interval of zero or less counts as 1.
        interval = std::max<std::int32_t>(1, gauge->Interval);
        intervalType = gauge->IntervalType;
        // Gauges of this type take their units from the application setting, so the list entry is
        // overwritten before the thread is created.
        if (gauge->GaugeTypeID == QLatin1String(GaugeTypeIdMobile))
            gauge->GaugeUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger());
        kind = gauge->GaugeType;
        address = gauge->Address;
        description = gauge->Description;
        // For kind 1 the address is the port number, so two such gauges with equal addresses share
        // a port. Only a gauge whose panel is connected counts; the cast gives null for a gauge
        // without a panel, which is then passed over.
        if (kind == 1)
            for (int i = 0; i < gauges.Count(); ++i) {
                const TGaugeItem *other = gauges.GetItem(i);
                const auto *panel = dynamic_cast<const IGaugePanelLink *>(other->CommsForm);
                if (other != gauge && other->GaugeType == 1 && other->Address == address && panel &&
                    panel->ConnectionStatus() == 1)
                    portShared = true;
            }
    }
    // Keeps repeated attempts from hammering a gauge that has just failed. It returns silently
    // even when AShowErrors is set, so a caller that wants an immediate retry sets FailureCount to
    // 0 first.
    if (FailureCount > 0 && kind != 3 && kind != 4 && TicksSince(LastFailureTick, GetTickCount32()) < HoldOffMs)
        return;
    FailureCount = 0;
    if (portShared) {
        // The message runs an event loop in which this panel may be destroyed, hence the guard
        // before any member is used again. Yes disconnects the others, No connects regardless,
        // Cancel gives up.
        QPointer<TFormGaugeComms> self(this);
        const auto answer = Prompts().Message(this, LoadResString(SPortInUse), QString(),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              TPromptKind::Warning);
        if (!self || answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            // The panels are only collected under the lock and disconnected afterwards, because
            // DisconnectGauge takes the gauge list's lock itself and may wait for a thread. A
            // panel destroyed in between reads as null and is skipped.
            std::vector<QPointer<QObject>> others;
            {
                TGaugeList &gauges = GaugeList();
                std::lock_guard lock(gauges.LockObject());
                for (int i = 0; i < gauges.Count(); ++i) {
                    const TGaugeItem *other = gauges.GetItem(i);
                    const auto *panel = dynamic_cast<const IGaugePanelLink *>(other->CommsForm);
                    if (other->GaugeID != GaugeID && other->GaugeType == 1 && other->Address == address && panel &&
                        panel->ConnectionStatus() == 1)
                        others.emplace_back(other->CommsForm);
                }
            }
            for (const QPointer<QObject> &other : others)
                if (auto *panel = qobject_cast<TFormGaugeComms *>(other.data()))
                    panel->DisconnectGauge(true);
            if (!self)
                return;
        }
    }
    TGaugeTypeList &types = GaugeTypeList();
    // Owns the thread until it is fully set up, so an exception before release frees it.
    std::unique_ptr<TThreadGaugeComms> thread;
    try {
        // Held while the thread is constructed. An exception leaves this block and releases the
        // lock before the handler below runs, so the error message is shown without it.
        std::lock_guard typesLock(types.LockObject());
        const TGaugeTypeItem *type = types.Find(GaugeTypeID);
        // An unknown gauge type ends the attempt quietly and does not count as a failure.
        if (!type)
            return;
        Category = type->Category;
        // The thread's constructor takes the gauge list inside the type table's lock.
        thread = CreateGaugeThread(types, GaugeTypeID, GaugeID, std::uint8_t(AMode));
    } catch (const std::exception &e) {
        // Recorded also when no message is shown, so that quiet attempts are held off too.
        FailureCount += 1;
        LastFailureTick = GetTickCount32();
        qCWarning(lcApp) << "gauge" << GaugeID << "not connected:" << e.what();
        if (AShowErrors && !QCoreApplication::closingDown())
            Prompts().Message(this, FormatText(LoadResString(SGaugeError), {description, QString::fromUtf8(e.what())}),
                              QString(), QMessageBox::Ok, TPromptKind::Error);
        return;
    }
    WireThread(*thread);
    thread->SetFreeOnTerminate(true);
    // An interval of 0 is passed when the gauge does not log.
    thread->SetLoggingInterval(loggingEnabled ? std::uint32_t(IntervalToMilliseconds(interval, intervalType)) : 0);
    thread->SetLastLogTick(0);
    FThread = thread.release(); // frees itself; ThreadTerminate forgets it first
    // Set before Start, so that it cannot overwrite the connected status a quick thread reports.
    SetConnectionStatus(0);
    // Applies until the gauge answers; ThreadConnect then turns errors on for the rest of the
    // connection.
    ShowErrors = AShowErrors;
    UpdateActions();
    FThread->Start();
}

// With AAtOnce false it only asks the thread to end and returns; ThreadTerminate finishes the work
// later. With true the panel is free of the thread on return, and the thread is either deleted
// here or left to free itself. Without a thread it does nothing.
void TFormGaugeComms::DisconnectGauge(bool AAtOnce)
{
    if (!FThread)
        return;
    if (!AAtOnce) {
        SetConnectionStatus(2);
        FThread->Terminate();
        return;
    }
    TThreadGaugeComms *thread = FThread;
    // Cleared before the wait below, which can run other calls on this thread: a second
    // DisconnectGauge arriving then finds nothing to do.
    FThread = nullptr;
    FAlive->Panel = nullptr; // nothing more of this thread reaches the panel
    if (FEventDepth > 0) {
        // Inside one of the thread's own events it cannot end before the
        // event returns: let it go, it frees itself.
        thread->Terminate();
    } else {
        // The object must survive its own end so that WaitFor can use it and the delete below is
        // the only one.
        thread->SetFreeOnTerminate(false);
        thread->Terminate();
        thread->WaitFor(); // serves the thread's calls to the main thread meanwhile
        delete thread;
    }
    // The cut token keeps ThreadTerminate from being called for this thread, so its display work
    // is done here.
    ShowDisconnected();
}

// Common end of a connection, whether the panel cut it or the thread ended by itself. FThread must
// already be null, since UpdateWelcomeImage reads it and the host may react by connecting again.
void TFormGaugeComms::ShowDisconnected()
{
    // First, because UpdateTreeIcon below picks its image from this status.
    SetConnectionStatus(3);
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID))
            gauge->LastSeen = 0; // the Bluetooth monitor probes it again
    }
    UpdateTreeIcon();
    ListViewGauge->clear();
    UpdateActions();
    // Told last, when the rows, actions and status already show the disconnected state.
    if (Host())
        Host()->GaugeConnectionEnded();
}

// ---- Thread events ------------------------------------------------------------

void TFormGaugeComms::ThreadStatus()
{
    // Passes the thread's own text and percentage to the please-wait window; without a host or
    // during shutdown the event is dropped.
    if (!FThread || QCoreApplication::closingDown() || !Host())
        return;
    Host()->SetPleaseWaitProgress(FThread->StatusText, FThread->StatusPercent);
}

// Counts the failure before deciding whether to show it, so that ConnectGauge's hold-off also
// covers errors nobody saw.
void TFormGaugeComms::ThreadError()
{
    FailureCount += 1;
    LastFailureTick = GetTickCount32();
    // Copied before any window opens, because the thread may be gone by the time the message is
    // built.
    const QString text = FThread ? FThread->ErrorText : QString();
    qCWarning(lcApp) << "gauge" << GaugeID << "thread error:" << text;
    if (!ShowErrors || QCoreApplication::closingDown())
        return;
    QString description;
    {
        // Only the description is copied under the lock, so the message does not keep the list
        // locked while it waits for an answer.
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID))
            description = gauge->Description;
    }
    if (Host()) {
        Host()->CloseWelcomeScreenWizards();
        // Hidden first: a please-wait window still to come must not open
        // over the message.
        Host()->SetPleaseWait(false);
    }
    // The event still counts in FEventDepth while this message is open, so a disconnect made
    // meanwhile lets the thread go and does not wait for a thread that is waiting for this return.
    Prompts().Message(this, FormatText(LoadResString(SGaugeError), {description, text}), QString(), QMessageBox::Ok,
                      TPromptKind::Error);
}

void TFormGaugeComms::ThreadConnect()
{
    SetConnectionStatus(1);
    // Once a connection stands, its errors are shown even if the attempt was a quiet one.
    ShowErrors = true;
    UpdateTreeIcon();
}

// Second step of connecting: asks the thread for the batch list, which arrives later through
// ThreadBatchList.
void TFormGaugeComms::ThreadConnected()
{
    UpdateWelcomeImage();
    if (FThread)
        FThread->SetState(GaugeState::BatchList);
}

void TFormGaugeComms::ThreadBatchList()
{
    if (Host())
        Host()->SetPleaseWait(false);
    FillBatchList();
    // All batches start out selected, so a download without further choice takes everything.
    ListViewGauge->selectAll();
    UpdateActions();
}

void TFormGaugeComms::ThreadDataIncoming()
{
    if (!Host())
        return;
    // The cancel action belongs to the host's window, which may outlive this panel; the QPointer
    // turns a late cancel into nothing. It is set before the window is shown so that the button
    // works from the start.
    Host()->SetPleaseWaitCancel([self = QPointer<TFormGaugeComms>(this)] {
        if (self)
            self->CancelDownload();
    });
    Host()->SetPleaseWaitProgress(LoadResString(SPleaseWait), -1);
    Host()->SetPleaseWait(true);
}

// Only the rows go here; status and FThread stay as they are until the thread actually ends.
void TFormGaugeComms::ThreadDisconnect()
{
    ListViewGauge->clear();
    UpdateActions();
}

void TFormGaugeComms::ThreadTerminate()
{
    // The thread frees itself after this event, so the pointer must be forgotten before anything
    // below can use it. The token is cut next, before the host hears of the end and might start a
    // new connection with a new token.
    FThread = nullptr;
    if (FAlive)
        FAlive->Panel = nullptr;
    ShowDisconnected();
}

// Cancelling ends the whole connection, not just the transfer, so the gauge has to be connected
// again afterwards.
void TFormGaugeComms::CancelDownload()
{
    DisconnectGauge(true);
    if (Host())
        Host()->SetPleaseWait(false);
}

// ---- Batches ------------------------------------------------------------------------

void TFormGaugeComms::FillBatchList()
{
    FillBatchList(true);
}

// Rebuilds the rows from the thread's batch list. With wait false a locked list is left for later,
// which PaneShown uses; without a thread the rows are simply cleared.
void TFormGaugeComms::FillBatchList(bool wait)
{
    if (!FThread) {
        ListViewGauge->clear();
        return;
    }
    // The thread may hold its list while it waits for the main thread: a
    // showing of the panel then keeps the rows it has.
    std::unique_lock lock(FThread->BatchList, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    // Only after the lock is held, so that a refused try leaves the old rows untouched.
    ListViewGauge->clear();
    struct TRow
    {
        QString Name;
        int Readings;
    };
    std::vector<TRow> rows;
    for (int i = 0; i < FThread->BatchList.Count(); ++i) {
        const TBatchItem *batch = FThread->BatchList.GetItem(i);
        const QString name = batch->Name.trimmed();
        // Names are compared after trimming, and the first batch of a name supplies the count:
        // "A1" with 5 readings and "A1 " with 7 give one row, A1 with 5. A download still takes
        // both.
        if (std::none_of(rows.begin(), rows.end(), [&](const TRow &r) { return r.Name == name; }))
            rows.push_back({name, batch->Readings});
    }
    // The rows are copies by now, so sorting and filling the tree need not hold up the thread.
    lock.unlock();
    // Stable, so names that compare as equal keep the order in which the thread listed them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow &a, const TRow &b) { return CompareNatural(a.Name, b.Name) < 0; });
    const QIcon icon = BatchIcon();
    for (const TRow &r : rows) {
        auto *item = new QTreeWidgetItem(ListViewGauge, {r.Name, QString::number(r.Readings)});
        item->setIcon(0, icon);
    }
    UpdateActions();
}

void TFormGaugeComms::UpdateActions()
{
    ActionDownload->setEnabled(!ListViewGauge->selectedItems().isEmpty());
    Q_EMIT SelectionChanged(); // the window's gauge actions follow
}

// Reads the action's state and not the tree, so it is as current as the last UpdateActions call.
bool TFormGaugeComms::HasSelectedBatches() const
{
    return ActionDownload->isEnabled();
}

void TFormGaugeComms::RunDownloadAction()
{
    // A disabled action ignores the trigger, so nothing happens without a selection.
    ActionDownload->trigger();
}

void TFormGaugeComms::SetDownloadCaption(const QString &caption)
{
    ActionDownload->setText(caption);
}

// Asks for a target folder and passes it to DownloadSelectedBatches. The state is worked out
// afresh first, so a call made after the rows were cleared stops here.
void TFormGaugeComms::ActionDownloadExecute()
{
    UpdateActions();
    if (!ActionDownload->isEnabled())
        return;
    QString prompt;
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        if (const TGaugeTypeItem *type = types.Find(GaugeTypeID))
            prompt = LoadResString(type->HasFlag(GaugeTypeFlags::TwoWayDownload) ? SDownloadToFolder : SSaveToFolder);
    }
    // Uses the application's picker if there is one, otherwise a temporary one that lives until
    // this method returns.
    std::unique_ptr<TFormDownloadBatches> local;
    TFormDownloadBatches *picker = FormDownloadBatches();
    if (!picker) {
        local = std::make_unique<TFormDownloadBatches>(this);
        picker = local.get();
    }
    picker->Prompt = prompt;
    picker->DataFolder = Host() ? Host()->GetDataFolder() : QString();
    picker->InitialFolder = picker->DataFolder;
    QPointer<TFormGaugeComms> self(this);
    // The dialog runs first and self is tested after it, since the panel can be destroyed while it
    // is open.
    if (Prompts().ShowModal(*picker) != QDialog::Accepted || !self)
        return;
    DownloadSelectedBatches(picker->GetSelectedFolder());
}

// Settles the tags, marks the picked batches and starts the transfer. Nothing is written here:
// InitialTags and TargetFolder are kept for SaveDownloadedBatches, which runs when the readings
// have arrived.
void TFormGaugeComms::DownloadSelectedBatches(const QString &AFolder)
{
    if (!FThread || AFolder.isEmpty())
        return;
    InitialTags.Assign(&BatchTagList());
    if (Settings().GetSetting(QStringLiteral("CanModTags"))->GetAsBoolean()) {
        std::unique_ptr<TFormDownloadTags> local;
        TFormDownloadTags *tags = FormDownloadTags();
        if (!tags) {
            local = std::make_unique<TFormDownloadTags>(this);
            tags = local.get();
        }
        tags->Tags.Assign(&BatchTagList());
        QPointer<TFormGaugeComms> self(this);
        // The connection may have ended behind the dialog, so FThread is tested again before it is
        // used below.
        if (Prompts().ShowModal(*tags) != QDialog::Accepted || !self || !FThread)
            return;
        InitialTags.Assign(&tags->Tags);
    }
    QStringList picked;
    for (const QTreeWidgetItem *item : ListViewGauge->selectedItems())
        picked << item->text(0);
    {
        // Rows show trimmed names: every batch whose trimmed name is picked goes.
        std::lock_guard lock(FThread->BatchList);
        for (int i = 0; i < FThread->BatchList.Count(); ++i) {
            TBatchItem *batch = FThread->BatchList.GetItem(i);
            // Assigned for every batch, so marks left from an earlier download are cleared as well
            // as new ones set.
            batch->Tagged = picked.contains(batch->Name.trimmed());
        }
    }
    // The folder is stored with one closing slash: "data/june" becomes "data/june/", and
    // "data/june/" stays as it is.
    TargetFolder = AFolder;
    if (!TargetFolder.endsWith(u'/'))
        TargetFolder += u'/';
    StartDownloadState();
}

// Needs a live FThread, which DownloadSelectedBatches has checked. The window and its cancel
// action are set up before the state changes, so that they are ready when progress comes in.
void TFormGaugeComms::StartDownloadState()
{
    if (Host()) {
        Host()->SetPleaseWaitCancel([self = QPointer<TFormGaugeComms>(this)] {
            if (self)
                self->CancelDownload();
        });
        Host()->SetPleaseWaitProgress(LoadResString(SPleaseWait), 0);
        Host()->SetPleaseWait(true);
    }
    FThread->SetState(GaugeState::Download);
}

// Writes the marked batches to TargetFolder, one file for each trimmed name. It works from the
// thread's list under its lock and asks before replacing existing files. Cancel stops further
// saves but keeps the files already written.
void TFormGaugeComms::SaveDownloadedBatches()
{
    if (!FThread)
        return;
    // The please-wait window goes on every path, also when a save raises
    // (the exception returns to the thread, which reports it).
    struct THidePleaseWait
    {
        // Guarded because a prompt below may outlast the panel; then there is no host left to
        // reach.
        QPointer<TFormGaugeComms> Panel;
        ~THidePleaseWait()
        {
            if (Panel && Panel->Host())
                Panel->Host()->SetPleaseWait(false);
        }
    } hide{this};
    // Hidden already now so that it does not stand over the questions below; the guard object
    // covers the remaining paths.
    if (Host())
        Host()->SetPleaseWait(false);
    bool cancelled = false;
    bool replaceAll = false;
    QPointer<TFormGaugeComms> self(this);
    TThreadGaugeComms *thread = FThread;
    // Local copies, so the loop does not depend on members that could change while a prompt is
    // open.
    const QString gaugeTypeId = GaugeTypeID;
    const QString folder = TargetFolder;
    TBatchList &list = thread->BatchList;
    std::lock_guard lock(list);
    // For this gauge type, with UseNominal off, the nominal is cleared in all batches before they
    // are copied into files.
    if (gaugeTypeId == QLatin1String("VOSTREL_ASPEN") &&
        !Settings().GetSetting(QStringLiteral("UseNominal"))->GetAsBoolean())
        for (int i = 0; i < list.Count(); ++i) {
            list.GetItem(i)->SetNominal(0);
            list.GetItem(i)->SetNominalApplied(false);
        }
    const auto temperatureUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnitsTemp"))->GetAsInteger());
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.GetItem(i)->Tagged)
            continue;
        // One file per name: every batch of the name goes into it.
        const QString name = list.GetItem(i)->Name.trimmed();
        TBatchFile file;
        for (int j = 0; j < list.Count(); ++j) {
            TBatchItem *batch = list.GetItem(j);
            if (batch->Name.trimmed() != name)
                continue;
            // Clearing the mark keeps the outer loop from writing the name twice: with marked
            // batches "A", "A " and "B", the first pass takes both A batches, the second is
            // skipped and the third writes B.
            batch->Tagged = false;
            file.Batches->Add()->Assign(batch);
        }
        // The name comes from the gauge: only a plain file name inside the
        // chosen folder is used.
        const QString base = MakeValidFileName(name).trimmed();
        // One batch gives .tsb. Two or more give .tse for the two gauge types named here and .tsd
        // for the rest.
        const QString extension = file.Batches->Count() < 2 ? QStringLiteral(".tsb")
                                  : gaugeTypeId == QLatin1String(GaugeTypeIdHolly) ||
                                          gaugeTypeId == QLatin1String(GaugeTypeIdMobile)
                                      ? QStringLiteral(".tse")
                                      : QStringLiteral(".tsd");
        // A name with no usable characters gives an empty base and so an empty path, which the
        // next test turns into a skipped batch.
        const QString path = base.isEmpty() ? QString() : JoinInsideFolder(folder, base + extension, false);
        if (path.isEmpty()) {
            qCWarning(lcApp) << "gauge" << GaugeID << "batch name unusable as a file name:" << name;
            // After a Cancel the user is not bothered with warnings about files that would not be
            // saved anyway.
            if (!cancelled)
                Prompts().Message(this, LoadResString(SBatchNameSkipped).arg(name), QString(), QMessageBox::Ok,
                                  TPromptKind::Warning);
            if (!self)
                return;
            continue;
        }
        file.FileName = path;
        for (int j = 0; j < file.Batches->Count(); ++j)
            if (file.Batches->GetItem(j)->BatchType == 12)
                file.Batches->GetItem(j)->BatchUnits = temperatureUnits;
        // The loop keeps going after a Cancel, which clears the marks of the remaining batches,
        // but nothing more is saved.
        if (cancelled)
            continue;
        // Once Yes to all has been answered, later existing files are replaced without asking.
        if (QFileInfo::exists(path) && !replaceAll) {
            const auto answer = Prompts().Message(
                this, FormatText(LoadResString(SReplaceFile), {QFileInfo(path).fileName()}), QString(),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll, TPromptKind::Question);
            if (!self)
                return;
            if (answer == QMessageBox::No)
                continue;
            if (answer == QMessageBox::Cancel) {
                cancelled = true;
                continue;
            }
            if (answer == QMessageBox::YesToAll)
                replaceAll = true;
        }
        // Tags and gauge type go onto the file's own batches just before saving, so skipped files
        // never receive them.
        for (int j = 0; j < file.Batches->Count(); ++j) {
            TBatchItem *batch = file.Batches->GetItem(j);
            for (int t = 0; t < InitialTags.Count(); ++t)
                batch->Tags.Add(InitialTags.GetItem(t)->Tag, InitialTags.GetItem(t)->Value);
            batch->GaugeTypeID = gaugeTypeId;
        }
        file.Save();
    }
}

// ---- Gauge information and settings ----------------------------------------------------

void TFormGaugeComms::SaveGauge(const std::function<void(TGaugeItem &)> &change)
{
    // Signals raised while the controls are being filled would write the shown values straight
    // back to the gauge; this stops them.
    if (FRefreshing)
        return;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID);
        if (!gauge)
            return;
        // Runs under the gauge list's lock, so the callback should just set fields and must not
        // open a dialog or wait.
        change(*gauge);
    }
    try {
        // Called after the lock is released. If it fails, the change stays in memory and the user
        // sees the message.
        SaveGauges();
    } catch (const std::exception &e) {
        Prompts().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, TPromptKind::Error);
    }
}

// Fills the gauge column and the settings page in two steps: first what the gauge type allows,
// then what this gauge has stored. The type table and the gauge list are locked one after the
// other, never together, and an unknown type leaves its fields empty.
void TFormGaugeComms::RefreshGaugeInfo()
{
    // Raised first, because clearing and refilling the combo boxes emits change signals that the
    // handlers would otherwise take for user input.
    FRefreshing = true;
    std::uint16_t unitSet = 0;
    std::uint8_t flags = 0;
    bool typeKnown = false;
    QStringList baudRates;
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        if (const TGaugeTypeItem *type = types.Find(GaugeTypeID)) {
            typeKnown = true;
            const QPixmap picture = GaugeBitmap(type->BitmapName);
            ImageGauge->setPixmap(picture.scaled(ImageGauge->width() - 4, ImageGauge->height() - 4,
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation));
            LabelGaugeTypeValue->setText(type->DisplayName);
            LabelBatchTypeValue->setText(BatchTypeName(type->Category));
            LabelInstructions->setText(type->GetInstructions());
            baudRates = type->BaudRates;
            unitSet = type->UnitSet;
            flags = type->Flags;
        }
    }
    ComboBoxBaudRate->clear();
    ComboBoxGaugeUnits->clear();
    if (typeKnown) {
        ComboBoxBaudRate->addItems(baudRates);
        PanelGaugeUnits->setVisible(!(flags & GaugeTypeFlags::OwnUnits));
        PanelInstructions->setVisible(!LabelInstructions->text().isEmpty() && FConnectionStatus == 1);
        // Each bit of the set stands for one unit number: a set of 5, binary 101, offers units 0
        // and 2. The number is stored with the item because its position differs from it: unit 2
        // is then at index 1.
        for (int unit = 0; unit <= 4; ++unit)
            if (unitSet & (1u << unit))
                ComboBoxGaugeUnits->addItem(UnitShortName(unit), unit);
        ListViewGauge->setColumnHidden(1, flags & GaugeTypeFlags::NoSecondColumn);
        // PaneShown and the timer read this before asking the thread for download mode, so it must
        // be set before either does.
        HasBatchesPage = flags & GaugeTypeFlags::BatchesPage;
        VostTabGaugeComms->setEnabled(HasBatchesPage);
        if (!HasBatchesPage) {
            // A type without batches has only the settings page to show, so tab and page are both
            // moved there.
            VostTabGaugeComms->SetTabIndex(1);
            NotebookGaugeComms->setCurrentIndex(1);
        }
    } else {
        ImageGauge->clear();
        LabelGaugeTypeValue->clear();
        LabelBatchTypeValue->clear();
        LabelInstructions->clear();
        PanelGaugeUnits->hide();
        PanelInstructions->hide();
        HasBatchesPage = false;
    }

    QString linked;
    std::uint8_t kind = 0;
    std::uint64_t address = 0;
    bool autoConnect = false;
    int sameAddress = 0;
    QString pin;
    std::int32_t baud = 0;
    std::uint8_t units = 0;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID)) {
            linked = gauge->BatchFileName;
            kind = gauge->GaugeType;
            address = gauge->Address;
            autoConnect = gauge->AutoConnect;
            // Counts this gauge too, so 1 means that nobody else uses the address; it stays 0 when
            // the gauge is not in the list.
            sameAddress = gauges.CountAddress(address);
            pin = gauge->PinCode;
            baud = gauge->BaudRate;
            units = gauge->GaugeUnits;
        }
    }
    EditLinkedBatchName->setText(linked);
    PanelLinkedBatch->setVisible(!linked.isEmpty());
    const bool constantScan = Settings().GetSetting(QStringLiteral("ConstantScan"))->GetAsBoolean();
    // Kind 1 can always offer automatic connection, kinds 0 and 2 only with ConstantScan on, and
    // kinds 3 and 4 never. The address must belong to one gauge alone: two gauges set to the same
    // port both lose the option.
    PanelAutoConnect->setVisible(!(kind != 1 && !constantScan) && kind != 3 && kind != 4 && sameAddress == 1);
    CheckBoxAutoConnect->setChecked(autoConnect);
    switch (kind) {
    case 0:
        PanelComPort->hide();
        PanelBaudRate->hide();
        ImageBlueTooth->show();
        PanelPinCode->show();
        LabelConnectionValue->setText(LoadResString(SConnectionBlueTooth));
        EditPinCode->setText(pin);
        break;
    case 2:
        PanelComPort->hide();
        PanelBaudRate->hide();
        ImageBlueTooth->hide();
        PanelPinCode->hide();
        LabelConnectionValue->setText(LoadResString(SConnectionActiveSync));
        break;
    case 1:
        PanelComPort->show();
        // The row is of use only when the gauge type lists baud rates.
        PanelBaudRate->setVisible(!baudRates.isEmpty());
        ImageBlueTooth->hide();
        PanelPinCode->hide();
        LabelConnectionValue->setText(FormatText(LoadResString(SConnectionRS232), {qint64(address)}));
        // A stored rate missing from the type's list gives index -1, which leaves the box without
        // a selection.
        ComboBoxBaudRate->setCurrentIndex(ComboBoxBaudRate->findText(QString::number(baud)));
        ComboBoxGaugeUnits->setCurrentIndex(ComboBoxGaugeUnits->findData(int(units)));
        break;
    default:
        PanelComPort->hide();
        PanelBaudRate->hide();
        ImageBlueTooth->hide();
        PanelPinCode->hide();
        LabelConnectionValue->setText(LoadResString(SConnectionUSB));
        break;
    }
    if (kind != 0)
        EditPinCode->clear(); // a PIN is shown (masked) only where it is used
    FRefreshing = false;
}

// Reads the serial ports again and selects the gauge's own. FRefreshing is raised around it so
// that the refill is not taken for a choice of port.
void TFormGaugeComms::FillComPorts()
{
    FRefreshing = true;
    QStringList ports;
    ListComPorts(ports);
    ComboBoxComPort->clear();
    ComboBoxComPort->addItems(ports);
    std::uint8_t kind = 0;
    std::uint64_t address = 0;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID)) {
            kind = gauge->GaugeType;
            address = gauge->Address;
        }
    }
    // Filling an empty combo box selects its first entry, so this undoes it: a gauge whose port is
    // absent shows no selection, not somebody else's port.
    ComboBoxComPort->setCurrentIndex(-1);
    if (!ports.isEmpty() && kind == 1)
        for (int i = 0; i < ports.size(); ++i)
            if (ComPortNumber(ports[i]) == std::int64_t(address)) {
                ComboBoxComPort->setCurrentIndex(i);
                break;
            }
    FRefreshing = false;
}

// Moves the gauge to the chosen port: it drops a live connection, updates address and default
// name, saves, and connects again if it was connected before. Text that yields no port number is
// ignored.
void TFormGaugeComms::ComboBoxComPortChange()
{
    const int port = ComPortNumber(ComboBoxComPort->currentText());
    if (port < 0)
        return;
    QString displayName;
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        if (const TGaugeTypeItem *type = types.Find(GaugeTypeID))
            displayName = type->DisplayName;
    }
    bool reconnect = false;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        // Choosing the port already in use does not interrupt the connection, and a gauge that is
        // not connected is not connected by the change.
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID))
            reconnect = gauge->Address != std::uint64_t(std::int64_t(port)) && FConnectionStatus == 1;
    }
    // Done between the two locked blocks, because DisconnectGauge takes the same lock and may wait
    // for the thread.
    if (reconnect)
        DisconnectGauge(true);
    QString renamed;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID)) {
            // Built from the old address, so it must come before the address is replaced. Moving
            // from port 3 to 5 renames a gauge still carrying the default name for 3, while a name
            // the user typed is kept.
            const QString defaultName =
                FormatText(LoadResString(SGaugeDescriptionCom), {displayName, qint64(gauge->Address)});
            if (gauge->Description == defaultName) {
                gauge->Description = FormatText(LoadResString(SGaugeDescriptionCom), {displayName, port});
                renamed = gauge->Description;
            }
            gauge->Address = std::uint64_t(std::int64_t(port));
        }
    }
    // An empty string means that no renaming took place; the host is told only after the lock is
    // released.
    if (!renamed.isEmpty() && Host())
        Host()->GaugeRenamed(GaugeID, renamed);
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        Prompts().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, TPromptKind::Error);
    }
    if (reconnect) {
        // The user asked for this connection, so an earlier failure must not hold it off.
        FailureCount = 0;
        ConnectGauge(0, true);
    }
    // The connection label contains the port number, so it has to be rebuilt.
    RefreshGaugeInfo();
}

// The path is worked out under the lock and shown after it; an empty one, as for a gauge missing
// from the list, opens nothing.
void TFormGaugeComms::ActionViewBatchExecute()
{
    QString path;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID))
            path = gauges.BatchFilePath(gauge->BatchFileName);
    }
    if (!path.isEmpty() && Host())
        Host()->ShowBatchFile(path);
}

void TFormGaugeComms::ActionRemoveBatchLinkExecute()
{
    // Logging goes off together with its file, so the next ConnectGauge passes a logging interval
    // of 0.
    SaveGauge([](TGaugeItem &g) {
        g.BatchFileName.clear();
        g.LoggingEnabled = false;
    });
    PanelLinkedBatch->hide();
}

// ---- Showing and the download-mode keeper ------------------------------------------------

void TFormGaugeComms::PaneShown()
{
    // Does not wait for the thread's list, so showing the pane cannot hang on a busy thread.
    FillBatchList(false);
    // Must come before the test below, because it sets HasBatchesPage for the gauge type.
    RefreshGaugeInfo();
    FillComPorts();
    if (FThread && HasBatchesPage)
        FThread->SetRequestedMode(GaugeMode::Download);
    TimerForceBatchMode->start();
}

void TFormGaugeComms::PaneHidden()
{
    // Stopped before the mode changes, so that the keeper cannot ask for download mode again
    // afterwards.
    TimerForceBatchMode->stop();
    if (FThread)
        FThread->SetRequestedMode(GaugeMode::Live);
    // The welcome image depends on the requested mode, so it is refreshed after the change above.
    UpdateWelcomeImage();
}

void TFormGaugeComms::TimerForceBatchModeTimer()
{
    try {
        // Asks for download mode again every second while the pane is shown, unless the requested
        // mode is 0, which is left alone.
        if (FThread && FThread->GetRequestedMode() != 0 && HasBatchesPage)
            FThread->SetRequestedMode(GaugeMode::Download);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "download-mode keeper stopped:" << e.what();
        // Stops after one failure so that the same warning is not logged every second; the next
        // PaneShown starts the timer again.
        TimerForceBatchMode->stop();
    }
}
