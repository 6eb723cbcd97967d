/*
 * Leads the user through adding gauges to CurrentGauges by one of three routes: a Bluetooth search
 * with a selection page, a list of attached USB gauges, or a gauge type followed by a COM port.
 * The chosen connection type switches entries of PageEnabled, and both directions of travel walk
 * the pages still enabled there. Page changes arrive through one handler, which calls PageLeft and
 * then PageEntered, and these start and stop the search thread and the USB timer. AvailableGauges
 * holds the current offers for both Bluetooth and USB, and list rows refer to it by index, so list
 * and rows have to be rebuilt together. The gauge type table is shared and is read under its lock.
 */
#include "app/gauges/UnitFormAddGaugeWizard.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/monitors/UnitThreadBlueToothSearch.h"
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "comms/ports/UnitEnumComPort.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "comms/ports/UnitFindVostrelDevice.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/Animate2.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "platform/UnitFormat.h"
#include "platform/UnitUsbInterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace FormAddGaugeWizardImpl {

// The first wizard constructed while none is registered. The constructor sets it and the
// destructor of that same object clears it, so a second wizard alive at the same time neither
// replaces nor erases it.
TFormAddGaugeWizard *WizardInstance = nullptr;

// The index is valid as of the last fill. Deleting from the gauge list shifts later indexes, so
// the rows must be filled again after a change.
constexpr int IndexRole = Qt::UserRole + 1; // a row's index in its gauge list
constexpr int TypeRole = Qt::UserRole + 2;  // a row's gauge type id

// Reads a fixed-size character field that may lack a terminating zero. The length stops at the
// first zero or at size, whichever comes first: a 16-byte field starting with "AB12" and a zero
// gives 4 characters, and a full field gives 16 without reading past its end.
QString FtdiText(const char *field, int size)
{
    return QString::fromLatin1(field, int(qstrnlen(field, std::size_t(size))));
}

// Builds a wrapping label owned by parent. The font is copied, changed and set again, because a
// widget hands out its font as read-only.
QLabel *WizardCaption(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// Stacks a bold title, an explanation and an empty combo box in one widget, so that
// GaugeTypeSelected can hide or show the whole group with one call. The box is handed back through
// combo, which must not be null.
QWidget *ComboPanel(QWidget *parent, const QString &title, const QString &text, QComboBox **combo, const char *name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(WizardCaption(title, panel, true));
    layout->addWidget(WizardCaption(text, panel));
    *combo = new QComboBox(panel);
    layout->addWidget(*combo);
    return panel;
}

// Extended selection lets the user mark several gauges at once, which is why the add and remove
// actions work through a list of indexes.
QTreeWidget *GaugeListView(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels({LoadResString(SColumnName)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    return list;
}

// Blank picture for the time when no gauge type is selected. An invalid or empty size falls back
// to 120 x 180, since a pixmap without area would have nothing to fill.
QPixmap WhitePicture(QSize size)
{
    QPixmap white(size.isValid() && !size.isEmpty() ? size : QSize(120, 180));
    white.fill(Qt::white);
    return white;
}

QIcon GaugeRowIcon()
{
    return GaugeStateIcon(0, true);
}

} // namespace FormAddGaugeWizardImpl

using namespace FormAddGaugeWizardImpl;

// Null while no wizard exists, so callers have to test the result.
TFormAddGaugeWizard *FormAddGaugeWizard()
{
    return WizardInstance;
}

// Builds the pages and their connections once; what must be fresh for a showing is reset in
// FormShow. The order matters in places, because setting a radio button or an action here already
// fires signals that use members created earlier.
TFormAddGaugeWizard::TFormAddGaugeWizard(QWidget *parent) : QWizard(parent)
{
    if (!WizardInstance)
        WizardInstance = this;
    setObjectName(QStringLiteral("FormAddGaugeWizard"));
    setWindowTitle(LoadResString(SAddGaugeWizardTitle));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoCancelButtonOnLastPage, true);
    // Back goes to the previous enabled page: a button of our own.
    setOption(QWizard::HaveCustomButton1, true);
    // The standard Back button is left out of the layout and the custom button takes its place.
    // The standard one would step to the last visited page, even when that page has since been
    // disabled.
    setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::NextButton, QWizard::FinishButton,
                     QWizard::CancelButton});
    // The signal carries the number of whichever custom button was clicked, hence the test.
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            GoBack();
    });

    // The wizard's page id, the index in Pages and the index in PageEnabled are the same number.
    // nextId and GoBack rely on this when they use an id as an index.
    for (int id = 0; id < PageCount; ++id) {
        Pages[std::size_t(id)] = new TGaugeWizardPage(this);
        setPage(id, Pages[std::size_t(id)]);
    }
    PageEnabled.fill(true);

    // Welcome pages.
    {
        TGaugeWizardPage *page = Pages[PageWelcome];
        page->setObjectName(QStringLiteral("KWizardWelcomePage"));
        page->setTitle(LoadResString(SWizardWelcome));
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(WizardCaption(LoadResString(SWizardWelcomeText), page));
        layout->addStretch(1);
        page = Pages[PageCompleted];
        page->setObjectName(QStringLiteral("KWizardWelcomePageCompleted"));
        page->setTitle(QString());
        auto *done = new QVBoxLayout(page);
        auto *text = WizardCaption(LoadResString(SWizardCompleted), page);
        // A copy of the label's own font, so the larger size applies to this text alone.
        QFont big = text->font();
        big.setPointSize(big.pointSize() + 2);
        text->setFont(big);
        done->addWidget(text);
        done->addStretch(1);
    }

    // Connection type.
    {
        TGaugeWizardPage *page = Pages[PageConnectionType];
        page->setObjectName(QStringLiteral("KWizardInteriorPageConnectionType"));
        page->setTitle(LoadResString(SWizardConnectionType));
        page->setSubTitle(LoadResString(SWizardConnectionTypeText));
        // The actions carry the enabled state of the three routes. TimerAllowBlueToothTimer
        // updates them, and the radio buttons made below follow through the changed signal.
        ActionBlueToothGauge = new QAction(LoadResString(SBlueToothGauge), this);
        ActionBlueToothGauge->setObjectName(QStringLiteral("ActionBlueToothGauge"));
        ActionSerialRS232Gauge = new QAction(LoadResString(SSerialGauge), this);
        ActionSerialRS232Gauge->setObjectName(QStringLiteral("ActionSerialRS232Gauge"));
        ActionUSBGauge = new QAction(LoadResString(SUSBGauge), this);
        ActionUSBGauge->setObjectName(QStringLiteral("ActionUSBGauge"));
        auto *layout = new QVBoxLayout(page);
        // Creates one choice with its explanation. The radio parameter is a reference to the
        // member pointer, so the assignment inside fills RadioBlueTooth, RadioSerial or RadioUSB.
        auto add = [&](QAction *action, QRadioButton *&radio, const char *name, const TResStringRec &text) {
            radio = new QRadioButton(action->text(), page);
            radio->setObjectName(QLatin1String(name));
            QFont bold = radio->font();
            bold.setBold(true);
            radio->setFont(bold);
            // Both pointers are captured by value, because the lambda runs long after this block
            // and its local references have gone.
            connect(action, &QAction::changed, radio, [action, radio] { radio->setEnabled(action->isEnabled()); });
            // A click makes two buttons emit toggled, the one losing the mark and the one gaining
            // it. Reacting to the gain alone updates the page flags once.
            connect(radio, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    ConnectionTypeChosen();
            });
            layout->addWidget(radio);
            auto *explain = WizardCaption(LoadResString(text), page);
            explain->setContentsMargins(22, 0, 0, 8);
            layout->addWidget(explain);
        };
        add(ActionBlueToothGauge, RadioBlueTooth, "RadioBlueTooth", SBlueToothGaugeText);
        add(ActionSerialRS232Gauge, RadioSerial, "RadioSerial", SSerialGaugeText);
        add(ActionUSBGauge, RadioUSB, "RadioUSB", SUSBGaugeText);
        layout->addStretch(1);
        // Has to stay after the three add calls: the toggled signal runs ConnectionTypeChosen at
        // once, and that reads all three radio buttons.
        RadioBlueTooth->setChecked(true); // the design's choice; the 100 ms check corrects it
    }

    // USB.
    {
        TGaugeWizardPage *page = Pages[PageUSB];
        page->setObjectName(QStringLiteral("KWizardInteriorPageUSB"));
        page->setTitle(LoadResString(SWizardUSB));
        page->setSubTitle(LoadResString(SWizardUSBText));
        auto *layout = new QHBoxLayout(page);
        auto *left = new QVBoxLayout;
        left->addWidget(WizardCaption(LoadResString(SSelectGauge), page, true));
        ListViewUSBGauges = new QTreeWidget(page);
        ListViewUSBGauges->setObjectName(QStringLiteral("ListViewUSBGauges"));
        ListViewUSBGauges->setHeaderLabels({LoadResString(SDescription)});
        ListViewUSBGauges->setColumnWidth(0, 190);
        ListViewUSBGauges->setRootIsDecorated(false);
        left->addWidget(ListViewUSBGauges, 1);
        layout->addLayout(left, 1);
        ImageGaugeUSB = new QLabel(page);
        ImageGaugeUSB->setObjectName(QStringLiteral("ImageGaugeUSB"));
        ImageGaugeUSB->setFixedSize(124, 184);
        ImageGaugeUSB->setAlignment(Qt::AlignCenter);
        layout->addWidget(ImageGaugeUSB);
        // A row can be current without being selected, and AddUsbGauge works from the selection,
        // so both are required. The null test comes first because an empty list has no current
        // item.
        page->Complete = [this] { return ListViewUSBGauges->currentItem() && ListViewUSBGauges->currentItem()->isSelected(); };
        page->Validate = [this] { return AddUsbGauge(); };
        connect(ListViewUSBGauges, &QTreeWidget::itemSelectionChanged, this, [this] {
            const QList<QTreeWidgetItem *> selected = ListViewUSBGauges->selectedItems();
            QPixmap picture;
            // With nothing selected, or a type the table doesn't know, the pixmap stays null and
            // the label is emptied.
            if (!selected.isEmpty()) {
                TGaugeTypeList &types = GaugeTypeList();
                // Find returns a pointer into the shared table, so the lock is held until the
                // bitmap name has been used.
                std::lock_guard lock(types.LockObject());
                if (const TGaugeTypeItem *type = types.Find(selected.front()->data(0, TypeRole).toString()))
                    picture = GaugeBitmap(type->BitmapName);
            }
            ImageGaugeUSB->setPixmap(picture);
            Pages[PageUSB]->Changed();
        });
    }

    // Gauge type.
    {
        TGaugeWizardPage *page = Pages[PageGaugeType];
        page->setObjectName(QStringLiteral("KWizardInteriorPageGaugeType"));
        page->setTitle(LoadResString(SWizardGaugeType));
        page->setSubTitle(LoadResString(SWizardGaugeTypeText));
        auto *layout = new QHBoxLayout(page);
        auto *left = new QVBoxLayout;
        left->addWidget(WizardCaption(LoadResString(SSelectGaugeType), page, true));
        ListViewGaugeTypes = new QTreeWidget(page);
        ListViewGaugeTypes->setObjectName(QStringLiteral("ListViewGaugeTypes"));
        ListViewGaugeTypes->setHeaderLabels({LoadResString(SDescription), LoadResString(SType)});
        ListViewGaugeTypes->setColumnWidth(0, 120);
        ListViewGaugeTypes->setRootIsDecorated(false);
        ListViewGaugeTypes->setSelectionMode(QAbstractItemView::SingleSelection);
        left->addWidget(ListViewGaugeTypes, 1);
        layout->addLayout(left, 1);
        ImageGauge = new QLabel(page);
        ImageGauge->setObjectName(QStringLiteral("ImageGauge"));
        ImageGauge->setFixedSize(124, 184);
        ImageGauge->setAlignment(Qt::AlignCenter);
        layout->addWidget(ImageGauge);
        // Leaving this page adds no gauge. The selection simply stays in the list, and
        // AddSerialGauge reads it from the COM port page.
        page->Complete = [this] { return !ListViewGaugeTypes->selectedItems().isEmpty(); };
        connect(ListViewGaugeTypes, &QTreeWidget::itemSelectionChanged, this, [this] { GaugeTypeSelected(); });
    }

    // COM port.
    {
        TGaugeWizardPage *page = Pages[PageComPort];
        page->setObjectName(QStringLiteral("KWizardInteriorPageComPort"));
        page->setTitle(LoadResString(SWizardComPort));
        page->setSubTitle(LoadResString(SWizardComPortText));
        auto *layout = new QVBoxLayout(page);
        PanelComPort = ComboPanel(page, LoadResString(SComPort), LoadResString(SComPortText), &ComboBoxComPort,
                                  "PanelComPort");
        ComboBoxComPort->setObjectName(QStringLiteral("ComboBoxComPort"));
        PanelBaudRate = ComboPanel(page, LoadResString(SBaudRate), LoadResString(SBaudRateText), &ComboBoxBaudRate,
                                   "PanelBaudRate");
        ComboBoxBaudRate->setObjectName(QStringLiteral("ComboBoxBaudRate"));
        PanelGaugeUnits = ComboPanel(page, LoadResString(SGaugeUnits), LoadResString(SGaugeUnitsText),
                                     &ComboBoxGaugeUnits, "PanelGaugeUnits");
        ComboBoxGaugeUnits->setObjectName(QStringLiteral("ComboBoxGaugeUnits"));
        layout->addWidget(PanelComPort);
        layout->addWidget(PanelBaudRate);
        layout->addWidget(PanelGaugeUnits);
        layout->addStretch(1);
        // A gauge needs a port: Next waits for one.
        page->Complete = [this] { return ComboBoxComPort->currentIndex() >= 0; };
        page->Validate = [this] { return AddSerialGauge(); };
        // Completeness depends on the current index, so the page is told about index changes,
        // including those caused when FillComPorts empties and refills the box.
        connect(ComboBoxComPort, &QComboBox::currentIndexChanged, this, [this] { Pages[PageComPort]->Changed(); });
    }

    // Search.
    {
        TGaugeWizardPage *page = Pages[PageGaugeSearch];
        page->setObjectName(QStringLiteral("KWizardInteriorPageGaugeSearch"));
        page->setTitle(LoadResString(SWizardSearch));
        page->setSubTitle(LoadResString(SWizardSearchText));
        auto *layout = new QVBoxLayout(page);
        layout->addStretch(1);
        auto *line = new QHBoxLayout;
        line->addStretch(1);
        line->addWidget(WizardCaption(LoadResString(SPleaseWaitDots), page));
        AnimateBitmapSearch = new TAnimateBitmap(page);
        AnimateBitmapSearch->setObjectName(QStringLiteral("AnimateBitmapSearch"));
        AnimateBitmapSearch->setFixedWidth(32);
        // The strip is requested with 7 frames and a size of 32, matching the frame count and the
        // fixed width set here. Change these values together.
        AnimateBitmapSearch->SetBitMap(SearchAnimationStrip(7, 32));
        AnimateBitmapSearch->SetFrameCount(7);
        AnimateBitmapSearch->SetInterval(200);
        AnimateBitmapSearch->SetTransparentColor(0xFF00FF);
        line->addWidget(AnimateBitmapSearch);
        line->addStretch(1);
        layout->addLayout(line);
        layout->addStretch(1);
        page->Complete = [] { return false; }; // no Next: the search moves on by itself
    }

    // Selection.
    {
        TGaugeWizardPage *page = Pages[PageGaugeSelect];
        page->setObjectName(QStringLiteral("KWizardInteriorPageGaugeSelect"));
        page->setTitle(LoadResString(SWizardSelect));
        page->setSubTitle(LoadResString(SWizardSelectText));
        ActionAdd = new QAction(LoadResString(SAddGaugeButton), this);
        ActionAdd->setObjectName(QStringLiteral("ActionAdd"));
        ActionRemove = new QAction(LoadResString(SRemoveGaugeButton), this);
        ActionRemove->setObjectName(QStringLiteral("ActionRemove"));
        connect(ActionAdd, &QAction::triggered, this, [this] { ActionAddExecute(); });
        connect(ActionRemove, &QAction::triggered, this, [this] { ActionRemoveExecute(); });
        auto *layout = new QVBoxLayout(page);
        auto *lists = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(WizardCaption(LoadResString(SAvailableGauges), page, true));
        ListViewAvailable = GaugeListView(page, "ListViewAvailable");
        left->addWidget(ListViewAvailable, 1);
        auto *middle = new QVBoxLayout;
        middle->addStretch(1);
        auto *add = new QPushButton(ActionAdd->text(), page);
        add->setObjectName(QStringLiteral("ButtonAddGauge"));
        connect(add, &QPushButton::clicked, ActionAdd, &QAction::trigger);
        // The button mirrors the action's enabled state and its click triggers the action, so
        // updateActions has to deal with the actions alone.
        connect(ActionAdd, &QAction::changed, add, [add, this] { add->setEnabled(ActionAdd->isEnabled()); });
        auto *remove = new QPushButton(ActionRemove->text(), page);
        remove->setObjectName(QStringLiteral("ButtonRemoveGauge"));
        connect(remove, &QPushButton::clicked, ActionRemove, &QAction::trigger);
        connect(ActionRemove, &QAction::changed, remove,
                [remove, this] { remove->setEnabled(ActionRemove->isEnabled()); });
        middle->addWidget(add);
        middle->addWidget(remove);
        middle->addStretch(1);
        auto *right = new QVBoxLayout;
        right->addWidget(WizardCaption(LoadResString(SCurrentGauges), page, true));
        ListViewCurrent = GaugeListView(page, "ListViewCurrent");
        right->addWidget(ListViewCurrent, 1);
        lists->addLayout(left, 1);
        lists->addLayout(middle);
        lists->addLayout(right, 1);
        layout->addLayout(lists, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(WizardCaption(LoadResString(SSearchAgainHint), page), 1);
        auto *again = new QPushButton(LoadResString(SSearchAgain), page);
        again->setObjectName(QStringLiteral("ButtonSearchAgain"));
        ButtonSearchAgain = again;
        connect(again, &QPushButton::clicked, this, [this] { SearchAgain(); });
        bottom->addWidget(again);
        layout->addLayout(bottom);
        // Set by adding or removing a gauge and cleared by FormShow. The page therefore counts as
        // complete after the first successful move of a showing, even if later moves undo it.
        page->Complete = [this] { return GaugesChanged; };
        // Captures nothing but the wizard pointer, so the copies held by the two connections below
        // remain valid after this block ends.
        auto updateActions = [this] {
            ActionAdd->setEnabled(!ListViewAvailable->selectedItems().isEmpty());
            ActionRemove->setEnabled(!ListViewCurrent->selectedItems().isEmpty());
        };
        // Selecting rows in one list clears the selection of the other.
        connect(ListViewAvailable, &QTreeWidget::itemSelectionChanged, this, [this, updateActions] {
            // Clearing the other list fires its own selection signal. That handler finds its
            // selection empty and clears nothing in return, so the exchange stops there.
            if (!ListViewAvailable->selectedItems().isEmpty())
                ListViewCurrent->clearSelection();
            updateActions();
        });
        connect(ListViewCurrent, &QTreeWidget::itemSelectionChanged, this, [this, updateActions] {
            if (!ListViewCurrent->selectedItems().isEmpty())
                ListViewAvailable->clearSelection();
            updateActions();
        });
        // Both lists are still empty, so this first call disables both actions, and the buttons
        // follow because their connections already exist.
        updateActions();
    }

    TimerAllowBlueTooth = new QTimer(this);
    // FormShow starts this timer and done stops it, so the availability check repeats ten times a
    // second while the wizard is open.
    TimerAllowBlueTooth->setInterval(100);
    connect(TimerAllowBlueTooth, &QTimer::timeout, this, [this] { TimerAllowBlueToothTimer(); });
    TimerUSBDetect = new QTimer(this);
    // Runs between entering and leaving the USB page, so a gauge plugged in there appears within
    // about two seconds.
    TimerUSBDetect->setInterval(2000);
    connect(TimerUSBDetect, &QTimer::timeout, this, [this] {
        if (FTDILoaded())
            ScanUsbGauges();
    });
    // Central handler for page changes. FPage is brought up to date even while events are
    // suppressed, so the next real change still knows which page it came from. The old page is
    // left before the new one is entered.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        const int old = FPage;
        FPage = id;
        if (FSuppressPageEvents)
            return;
        if (old >= 0)
            PageLeft(old, id);
        if (id >= 0) // -1: the wizard closed
            PageEntered(id);
    });
    resize(560, 420);
    ApplyUIFont(this);
}

// The search callback holds a pointer to this wizard, so the thread must have ended before the
// members are destroyed.
TFormAddGaugeWizard::~TFormAddGaugeWizard()
{
    StopSearch();
    if (WizardInstance == this)
        WizardInstance = nullptr;
}

// The next page is the nearest enabled one with a higher id. With the serial route chosen, the
// search, selection and USB pages are switched off and the walk passes over them. A result of -1
// tells QWizard that the current page is the last.
int TFormAddGaugeWizard::nextId() const
{
    for (int id = currentId() + 1; id < PageCount; ++id)
        if (PageEnabled[std::size_t(id)])
            return id;
    return -1;
}

// Returns to the nearest enabled page with a lower id, provided it was visited. QWizard's own back
// steps through the history one page at a time, so it may take several steps: from the selection
// page, where the search page has been disabled, it passes the search page and ends on the
// connection type.
void TFormAddGaugeWizard::GoBack()
{
    int target = -1;
    for (int id = currentId() - 1; id >= 0; --id)
        if (PageEnabled[std::size_t(id)]) {
            target = id;
            break;
        }
    if (target < 0 || !visitedIds().contains(target))
        return;
    const int from = currentId();
    // Without the suppression, passing over the search page would start a new search. The one real
    // change is reported by hand after the loop.
    FSuppressPageEvents = true;
    // The size test ends the loop on the first page of the history, where back does nothing and
    // the target could no longer be reached.
    while (currentId() != target && visitedIds().size() > 1)
        back();
    FSuppressPageEvents = false;
    PageLeft(from, currentId());
    PageEntered(currentId());
}

void TFormAddGaugeWizard::PageLeft(int id, int to)
{
    // Going forward from the search page happens inside the search's own finish callback, so
    // stopping it there would destroy the thread object while its callback is still running. Going
    // back, or closing with id -1, gives a lower number and does stop it.
    if (id == PageGaugeSearch && to < id)
        StopSearch();
    if (id == PageUSB)
        TimerUSBDetect->stop();
}

// Does the work a page needs when it appears. GoBack and FormShow call it directly as well,
// because they suppress the signal that normally leads here.
void TFormAddGaugeWizard::PageEntered(int id)
{
    if (id < 0 || id >= PageCount)
        return;
    // The welcome and completed pages have no way back. Next is also hidden on the search page,
    // which moves on when the search ends.
    button(QWizard::CustomButton1)->setVisible(id != PageWelcome && id != PageCompleted);
    button(QWizard::NextButton)->setVisible(id != PageGaugeSearch && id != PageCompleted);
    switch (id) {
    case PageWelcome: PageEnabled[PageGaugeSearch] = true; break;
    case PageConnectionType: ConnectionTypeChosen(); break;
    case PageGaugeSearch: StartSearch(); break;
    case PageGaugeSelect:
        PageEnabled[PageGaugeSearch] = false; // Back returns to the connection type
        // Found gauges whose address is already in CurrentGauges are not offered again. Counting
        // down keeps the indexes still to be checked unaffected by a deletion.
        for (int i = AvailableGauges.Count() - 1; i >= 0; --i)
            if (CurrentGauges.IndexOfAddress(AvailableGauges.GetItem(i)->Address) >= 0)
                AvailableGauges.Delete(i);
        // Must follow the deletions above, since the rows store positions in AvailableGauges.
        FillSelectionLists();
        break;
    case PageUSB:
        // Scans at once, so the user doesn't face an empty list until the first timer tick.
        ScanUsbGauges();
        TimerUSBDetect->start();
        break;
    case PageComPort: FillComPorts(); break;
    default: break;
    }
    if (Pages[std::size_t(id)])
        Pages[std::size_t(id)]->Changed();
}

// Switches on the pages of the chosen route and switches off those of the other two; the welcome,
// connection type and completed pages keep their flags. It also runs on entering the connection
// type page, which turns the search page back on after the selection page had disabled it.
void TFormAddGaugeWizard::ConnectionTypeChosen()
{
    const bool bt = RadioBlueTooth->isChecked();
    const bool serial = RadioSerial->isChecked();
    const bool usb = RadioUSB->isChecked();
    PageEnabled[PageGaugeType] = serial;
    PageEnabled[PageComPort] = serial;
    PageEnabled[PageGaugeSearch] = bt;
    PageEnabled[PageGaugeSelect] = bt;
    PageEnabled[PageUSB] = usb;
}

// Puts the wizard into its starting state for a showing: texts, lists, pictures, radio buttons and
// first page. CurrentGauges is left alone, so gauges already in it remain and count as registered.
void TFormAddGaugeWizard::FormShow()
{
    setButtonText(QWizard::CustomButton1, LoadResString(SWizardBack));
    setButtonText(QWizard::BackButton, LoadResString(SWizardBack));
    setButtonText(QWizard::NextButton, LoadResString(SWizardNext));
    setButtonText(QWizard::FinishButton, LoadResString(SWizardFinish));
    setButtonText(QWizard::CancelButton, LoadResString(SWizardCancel));
    const QPixmap sidebar = GaugeBitmap(QStringLiteral("SIDEBAR"));
    Pages[PageWelcome]->setPixmap(QWizard::WatermarkPixmap, sidebar);
    Pages[PageCompleted]->setPixmap(QWizard::WatermarkPixmap, sidebar);
    GaugesChanged = false;
    // The offers and the USB rows are cleared together, because the rows point into this list by
    // index.
    AvailableGauges.Clear();
    ListViewUSBGauges->clear();
    FillGaugeTypes();
    ListViewGaugeTypes->clearSelection();
    // Clearing the selection still leaves a current row, so that is removed separately.
    ListViewGaugeTypes->setCurrentItem(nullptr);
    ImageGauge->setPixmap(WhitePicture(ImageGauge->size()));
    // The first check is made directly, so the choices are right before the page appears and not
    // only after the first timer tick.
    TimerAllowBlueToothTimer();
    TimerAllowBlueTooth->start();
    // restart reports page changes of its own. They are suppressed, and the start page is then
    // entered exactly once by the call at the end.
    FSuppressPageEvents = true;
    FPage = -1;
    restart();
    FSuppressPageEvents = false;
    FPage = currentId();
    PageEntered(currentId());
}

// Resetting on show lets the same wizard object be opened again and begin from the first page.
void TFormAddGaugeWizard::showEvent(QShowEvent *event)
{
    FormShow();
    QWizard::showEvent(event);
}

// Accepting and cancelling both end here, which makes it the one place to stop the thread and the
// timers before the dialog closes.
void TFormAddGaugeWizard::done(int result)
{
    StopSearch();
    TimerUSBDetect->stop();
    TimerAllowBlueTooth->stop();
    QWizard::done(result);
}

// Brings the three choices in line with what the machine offers at the moment. It is polled, so a
// Bluetooth stack or FTDI library that becomes available while the wizard is open is noticed.
void TFormAddGaugeWizard::TimerAllowBlueToothTimer()
{
    const bool stack = DetectBlueToothStack() != BlueToothStackNone;
    ActionBlueToothGauge->setEnabled(stack);
    ActionSerialRS232Gauge->setEnabled(true);
    ActionUSBGauge->setEnabled(FTDILoaded()); // maker-USB gauges too need the FTDI library
    // Set directly as well, because an action announces a change only when its state really
    // changes and would not correct a button that is out of step.
    RadioBlueTooth->setEnabled(stack);
    RadioUSB->setEnabled(ActionUSBGauge->isEnabled());
    // A choice that is no longer possible falls back to serial, which is enabled unconditionally.
    // Checking that button also runs ConnectionTypeChosen, so the page flags follow.
    if (!stack && RadioBlueTooth->isChecked())
        RadioSerial->setChecked(true);
    if (!RadioUSB->isEnabled() && RadioUSB->isChecked())
        RadioSerial->setChecked(true);
}

// ---- Bluetooth ------------------------------------------------------------------

void TFormAddGaugeWizard::StopSearch()
{
    // With no search running there is nothing to do, so callers such as done and the destructor
    // need not check first.
    if (!Search)
        return;
    // The order matters: the thread is told to end, then waited for, and its object is freed last.
    Search->Terminate();
    Search->WaitFor(); // serves a finish event it is raising
    Search.reset();
    AnimateBitmapSearch->SetPlay(false);
}

void TFormAddGaugeWizard::StartSearch()
{
    // One search at a time: a running one is ended before Search is replaced.
    StopSearch();
    AnimateBitmapSearch->SetPlay(true);
    Search = std::make_unique<TThreadBlueToothSearch>(SearchTimings);
    TThreadBlueToothSearch *search = Search.get();
    // The callback is set before Start, so that an early finish isn't missed. It compares its own
    // search with the current one, so an event from a search that has been replaced is ignored.
    Search->OnFinished = [this, search] {
        if (Search.get() == search)
            SearchFinished();
    };
    Search->Start();
}

void TFormAddGaugeWizard::SearchFinished()
{
    // The results are taken over before next is called, because entering the selection page
    // filters and lists AvailableGauges.
    AvailableGauges.Assign(Search->Found);
    AnimateBitmapSearch->SetPlay(false);
    // Moves on only if the user is still on the search page.
    if (currentId() == PageGaugeSearch)
        next();
}

// Rebuilds both lists from the gauge lists, which also drops the selection. The current side shows
// just gauges of kind 0; the kinds set by the other two routes, 1, 3 and 4, are skipped.
void TFormAddGaugeWizard::FillSelectionLists()
{
    ListViewCurrent->clear();
    ListViewAvailable->clear();
    const QIcon icon = GaugeRowIcon();
    for (int i = 0; i < CurrentGauges.Count(); ++i) {
        const TGaugeItem *gauge = CurrentGauges.GetItem(i);
        if (gauge->GaugeType != 0)
            continue;
        auto *row = new QTreeWidgetItem(ListViewCurrent, {gauge->Description});
        row->setIcon(0, icon);
        // Stores the position in CurrentGauges, not the row number. With kinds 1, 0, 0 the two
        // visible rows carry 1 and 2.
        row->setData(0, IndexRole, i);
    }
    for (int i = 0; i < AvailableGauges.Count(); ++i) {
        auto *row = new QTreeWidgetItem(ListViewAvailable, {AvailableGauges.GetItem(i)->Description});
        row->setIcon(0, icon);
        row->setData(0, IndexRole, i);
    }
    Pages[PageGaugeSelect]->Changed();
}

// Moves the selected offers to CurrentGauges, asking for a PIN for each of them. Cancelling one
// prompt leaves that gauge among the offers and continues with the next.
void TFormAddGaugeWizard::ActionAddExecute()
{
    QList<int> rows;
    for (const QTreeWidgetItem *item : ListViewAvailable->selectedItems())
        rows << item->data(0, IndexRole).toInt();
    std::sort(rows.begin(), rows.end());
    std::unique_ptr<TFormAuthOptions> local;
    // An existing authorisation form is reused. Otherwise a local one is made, and it is freed
    // when the method returns.
    TFormAuthOptions *auth = FormAuthOptions();
    if (!auth) {
        local = std::make_unique<TFormAuthOptions>(this);
        auth = local.get();
    }
    // Works from the highest index down: with 1 and 3 selected, 3 is deleted first and 1 still
    // names the same gauge.
    for (int k = int(rows.size()) - 1; k >= 0; --k) {
        const int index = rows[k];
        if (index < 0 || index >= AvailableGauges.Count())
            continue;
        const TGaugeItem *found = AvailableGauges.GetItem(index);
        auth->LabelGaugeID->setText(found->Description);
        auth->GaugeTypeID = found->GaugeTypeID;
        const bool ok = Prompts().ShowModal(*auth) == QDialog::Accepted;
        // The PIN is read before the form is cleared. Clearing also happens after a cancel, so one
        // gauge's PIN is not left in the form for the next.
        const QString pin = auth->PinCode();
        auth->ClearPinCode();
        if (!ok)
            continue;
        TGaugeItem *added = CurrentGauges.Add();
        // Assign comes first, so that the PIN and the flag are set on top of the copied values. An
        // empty PIN means no authentication.
        added->Assign(*found);
        added->PinCode = pin;
        added->Authenticate = !pin.isEmpty();
        // Deleted last, because found points at this entry and is read until the copy is complete.
        AvailableGauges.Delete(index);
        GaugesChanged = true;
    }
    FillSelectionLists();
}

// The reverse of ActionAddExecute, without a prompt. The index read from a row refers to
// CurrentGauges, and the gauge is copied to the end of the offers before its entry is deleted.
void TFormAddGaugeWizard::ActionRemoveExecute()
{
    QList<int> rows;
    for (const QTreeWidgetItem *item : ListViewCurrent->selectedItems())
        rows << item->data(0, IndexRole).toInt();
    std::sort(rows.begin(), rows.end());
    for (int k = int(rows.size()) - 1; k >= 0; --k) {
        const int index = rows[k];
        if (index < 0 || index >= CurrentGauges.Count())
            continue;
        AvailableGauges.Add()->Assign(*CurrentGauges.GetItem(index));
        CurrentGauges.Delete(index);
        GaugesChanged = true;
    }
    FillSelectionLists();
}

// Enabling the search page first makes it the nearest enabled page behind this one, so GoBack
// lands there and entering it starts a new search. Without the flag GoBack would go on to the
// connection type.
void TFormAddGaugeWizard::SearchAgain()
{
    PageEnabled[PageGaugeSearch] = true;
    GoBack();
}

// ---- USB ----------------------------------------------------------------------------

void TFormAddGaugeWizard::ScanUsbGauges()
{
    // The selection is remembered by serial number and type, because the scan rebuilds the list
    // and a gauge may come back at another index.
    QString rememberedSerial, rememberedType;
    if (const QList<QTreeWidgetItem *> selected = ListViewUSBGauges->selectedItems(); !selected.isEmpty()) {
        const int index = selected.front()->data(0, IndexRole).toInt();
        if (index >= 0 && index < AvailableGauges.Count()) {
            rememberedSerial = AvailableGauges.GetItem(index)->USBID;
            rememberedType = AvailableGauges.GetItem(index)->GaugeTypeID;
        }
    }
    ListViewUSBGauges->clear();
    AvailableGauges.Clear();
    // A gauge counts as registered when both type and serial number match an entry in
    // CurrentGauges, so it is not offered twice.
    auto registered = [this](const QString &typeId, const QString &serial) {
        for (int i = 0; i < CurrentGauges.Count(); ++i)
            if (CurrentGauges.GetItem(i)->GaugeTypeID == typeId && CurrentGauges.GetItem(i)->USBID == serial)
                return true;
        return false;
    };
    QTreeWidgetItem *reselect = nullptr;
    // Adds the offer and its row in one step, which keeps the stored index right: it is the
    // position of the entry just added. The row matching the remembered gauge is noted for
    // reselection.
    auto offer = [&](const QString &serial, const QString &typeId, std::uint8_t kind, const QString &description) {
        TGaugeItem *gauge = AvailableGauges.Add();
        gauge->USBID = serial;
        gauge->GaugeTypeID = typeId;
        gauge->GaugeType = kind;
        gauge->Description = description;
        auto *row = new QTreeWidgetItem(ListViewUSBGauges, {description});
        row->setData(0, IndexRole, AvailableGauges.Count() - 1);
        row->setData(0, TypeRole, typeId);
        if (typeId == rememberedType && serial == rememberedSerial)
            reselect = row;
    };

    // FTDI adapters whose description names a gauge type.
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
    std::uint32_t count = 0;
    GetFTDIDeviceList(nodes.data(), count);
    TGaugeTypeList &types = GaugeTypeList();
    // The reported count is also limited to the buffer size, so the loop stays inside nodes.
    for (std::uint32_t k = 0; k < count && k < std::uint32_t(FTDICacheSize); ++k) {
        const QString serial = FtdiText(nodes[k].SerialNumber, sizeof nodes[k].SerialNumber);
        const QString description = FtdiText(nodes[k].Description, sizeof nodes[k].Description);
        QString typeId, displayName;
        {
            // The lock covers just this block. The type's texts are copied out, so formatting and
            // filling the list run without it, and an unknown description leaves the block early
            // and releases it too.
            std::lock_guard lock(types.LockObject());
            const int row = types.IndexOfAlias(description);
            if (row < 0)
                continue;
            typeId = types.GetItem(row)->TypeId;
            displayName = types.GetItem(row)->DisplayName;
        }
        if (!registered(typeId, serial))
            offer(serial, typeId, 3, FormatText(LoadResString(SUsbDescription), {displayName, serial}));
    }

    // The maker's USB gauges (Aspen mk4 only).
    auto table = std::make_unique<TUSBDeviceTable>();
    *table = {};
    // The two ids are filled in before the call, since the table is its sole argument and carries
    // the request as well as the answer.
    table->ProductId = VostrelUsbProductId;
    table->VendorId = VostrelUsbVendorId;
    USBInterfaceGetDevices(table.get());
    // The count is limited to the number of entries the table can hold.
    const std::uint32_t entries = std::min<std::uint32_t>(table->Count, USBDeviceTableEntries);
    const QString mk4 = QStringLiteral("VOSTREL_ASPEN_MK4");
    for (std::uint32_t k = 0; k < entries; ++k) {
        const QString serial = USBTableText(table->Entries[k].SerialNumber, 128);
        QString displayName;
        {
            std::lock_guard lock(types.LockObject());
            const TGaugeTypeItem *type = types.Find(mk4);
            if (!type)
                continue;
            displayName = type->DisplayName;
        }
        // The description shows 7 characters of the serial number, starting after the first 11:
        // "ABCDEFGHIJK1234567XY" appears as "1234567", and a serial of 11 characters or fewer
        // gives an empty part. USBID keeps the full text.
        if (!registered(mk4, serial))
            offer(serial, mk4, 4, FormatText(LoadResString(SUsbDescription), {displayName, serial.mid(11, 7)}));
    }
    // Restores the user's choice after the rebuild; otherwise the timer would take it away at each
    // scan.
    if (reselect) {
        ListViewUSBGauges->setCurrentItem(reselect);
        reselect->setSelected(true);
    }
    Pages[PageUSB]->Changed();
}

// Copies the selected offer into CurrentGauges. It returns false, adding nothing, when no row is
// selected or the stored index is out of range.
bool TFormAddGaugeWizard::AddUsbGauge()
{
    // Stops the rescans, which would clear the offers that the selected row refers to.
    TimerUSBDetect->stop();
    const QList<QTreeWidgetItem *> selected = ListViewUSBGauges->selectedItems();
    if (selected.isEmpty())
        return false;
    const int index = selected.front()->data(0, IndexRole).toInt();
    if (index < 0 || index >= AvailableGauges.Count())
        return false;
    TGaugeItem *gauge = CurrentGauges.Add();
    gauge->Assign(*AvailableGauges.GetItem(index));
    // A USB gauge is recognised by type and USBID, as in the scan above, so the address is set to
    // 0. Unlike a serial gauge it is set to connect by itself.
    gauge->Address = 0;
    gauge->AutoConnect = true;
    return true;
}

// ---- RS-232 ---------------------------------------------------------------------------

void TFormAddGaugeWizard::FillGaugeTypes()
{
    // Copies the needed texts out of the type table under its lock, then sorts and shows the
    // copies after releasing it, so the widgets are filled without holding the lock.
    ListViewGaugeTypes->clear();
    struct TRow
    {
        QString Name, Category, TypeId;
    };
    std::vector<TRow> rows;
    TGaugeTypeList &types = GaugeTypeList();
    {
        std::lock_guard lock(types.LockObject());
        for (int i = 0; i < types.Count(); ++i) {
            const TGaugeTypeItem *type = types.GetItem(i);
            if (type->Offered())
                rows.push_back({type->DisplayName, BatchTypeName(type->Category), type->TypeId});
        }
    }
    // Z to A, each comparison under the table's lock.
    std::stable_sort(rows.begin(), rows.end(), [&types](const TRow &a, const TRow &b) {
        std::lock_guard lock(types.LockObject());
        // A positive result puts the later name first, ignoring case: "beta" comes before "Alpha".
        // Names that compare equal keep the table's order because the sort is stable.
        return a.Name.compare(b.Name, Qt::CaseInsensitive) > 0;
    });
    for (const TRow &r : rows) {
        auto *item = new QTreeWidgetItem(ListViewGaugeTypes, {r.Name, r.Category});
        item->setData(0, TypeRole, r.TypeId);
    }
    ListViewGaugeTypes->resizeColumnToContents(1);
}

// Shows the picture of the chosen type and prepares the baud rate and unit boxes of the COM port
// page. AddSerialGauge later reads those boxes, so what is left empty here decides which values it
// stores.
void TFormAddGaugeWizard::GaugeTypeSelected()
{
    const QList<QTreeWidgetItem *> selected = ListViewGaugeTypes->selectedItems();
    if (selected.isEmpty()) {
        ImageGauge->setPixmap(WhitePicture(ImageGauge->size()));
        Pages[PageGaugeType]->Changed();
        return;
    }
    const QString typeId = selected.front()->data(0, TypeRole).toString();
    // Read before the lock is taken, so the settings are not consulted while the type table is
    // held.
    const int batchUnits = Settings().GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger();
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        const TGaugeTypeItem *type = types.Find(typeId);
        if (!type)
            return;
        ImageGauge->setPixmap(GaugeBitmap(type->BitmapName)
                                  .scaled(ImageGauge->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Emptied in either case. For a type without selectable rates the box stays empty and
        // hidden, and AddSerialGauge then stores a baud rate of 0.
        ComboBoxBaudRate->clear();
        if (type->HasFlag(GaugeTypeFlags::BaudSelectable)) {
            ComboBoxBaudRate->addItems(type->BaudRates);
            // If the default rate isn't in the list, findText gives -1 and no rate is preselected.
            ComboBoxBaudRate->setCurrentIndex(ComboBoxBaudRate->findText(type->DefaultBaud));
            PanelBaudRate->show();
        } else {
            PanelBaudRate->hide();
        }
        // For a type with its own units the box stays empty, so AddSerialGauge finds no current
        // entry and leaves GaugeUnits as it was.
        ComboBoxGaugeUnits->clear();
        if (!type->HasFlag(GaugeTypeFlags::OwnUnits)) {
            // UnitSet has one bit for each unit from 0 to 4. A value of 5, binary 101, offers
            // units 0 and 2. The unit number is stored with the entry because it can differ from
            // the position: here unit 2 sits at index 1.
            for (int unit = 0; unit <= 4; ++unit)
                if (type->UnitSet & (1u << unit))
                    ComboBoxGaugeUnits->addItem(UnitShortName(unit), unit);
            const int found = ComboBoxGaugeUnits->findData(batchUnits);
            // Prefers the unit set for batches and falls back to the first entry when this type
            // doesn't offer it.
            ComboBoxGaugeUnits->setCurrentIndex(found >= 0 ? found : 0);
            PanelGaugeUnits->show();
        } else {
            PanelGaugeUnits->hide();
        }
    }
    Pages[PageGaugeType]->Changed();
}

void TFormAddGaugeWizard::FillComPorts()
{
    // The port is remembered by number, so the choice survives the refill even if its position
    // changes. With COM3 chosen and COM1 and COM3 now present, index 1 is selected.
    const int remembered = ComPortNumber(ComboBoxComPort->currentText());
    QStringList ports;
    ListComPorts(ports);
    ComboBoxComPort->clear();
    ComboBoxComPort->addItems(ports);
    // With no ports the index is -1, which keeps the page incomplete. Otherwise the first port is
    // the default when the remembered one has gone.
    int select = ports.isEmpty() ? -1 : 0;
    for (int i = 0; i < ports.size() && remembered >= 0; ++i)
        if (ComPortNumber(ports[i]) == remembered)
            select = i;
    ComboBoxComPort->setCurrentIndex(select);
    Pages[PageComPort]->Changed();
}

// Creates a gauge from the selected type and the boxes of the COM port page. Everything that can
// fail is checked before Add, so a false result leaves no half-filled entry in CurrentGauges.
bool TFormAddGaugeWizard::AddSerialGauge()
{
    const QList<QTreeWidgetItem *> selected = ListViewGaugeTypes->selectedItems();
    const int port = ComPortNumber(ComboBoxComPort->currentText());
    if (selected.isEmpty() || port < 0)
        return false;
    const QString typeId = selected.front()->data(0, TypeRole).toString();
    QString displayName;
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard lock(types.LockObject());
        const TGaugeTypeItem *type = types.Find(typeId);
        if (!type)
            return false;
        // The name is copied out, because the type pointer must not be used once the lock is
        // released.
        displayName = type->DisplayName;
    }
    TGaugeItem *gauge = CurrentGauges.Add();
    // For a serial gauge the address holds the COM port number.
    gauge->Address = std::uint64_t(port);
    bool ok = false;
    // An empty box or a text that is not a number fails the conversion, and the rate is stored as
    // 0.
    const int baud = ComboBoxBaudRate->currentText().toInt(&ok);
    gauge->BaudRate = ok ? baud : 0;
    gauge->GaugeType = 1;
    gauge->AutoConnect = false;
    // The unit comes from the entry's stored data rather than its position, since the box lists
    // just the units this type offers.
    if (ComboBoxGaugeUnits->currentIndex() >= 0)
        gauge->GaugeUnits = std::uint8_t(ComboBoxGaugeUnits->currentData().toInt());
    // The arguments follow the order the text expects: the type's name first, then the port
    // number.
    gauge->Description = FormatText(LoadResString(SGaugeDescriptionCom), {displayName, port});
    gauge->GaugeTypeID = typeId;
    gauge->Transient = false;
    return true;
}
