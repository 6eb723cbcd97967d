/*
 * Runs the gauge picker: each show copies the registered gauges into the dialog's own list, builds
 * a two-level tree from that copy, and hands the choice back through SelectedGaugeID. The caller
 * sets SelectedGaugeID and RequiredFlags before showing; the first picks the starting node, the
 * second filters the gauges by type. Each change of the current node goes to ActionOKUpdate, and
 * accepting goes through ActionOKExecute, which writes SelectedGaugeID just before closing. A
 * cancelled dialog therefore leaves the caller's value as it was.
 */
#include "app/gauges/UnitFormSelectGauge.h"

#include "app/shell/UnitAppTexts.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace FormSelectGaugeImpl {

// Each gauge node carries its GaugeID under this role. The "no gauge" node has no such value, so
// it must be recognised by its pointer before the role is read.
constexpr int SelectGaugeKeyRole = Qt::UserRole + 1;
constexpr int SelectGaugeImageRole = Qt::UserRole + 2;

// Takes the numbers that GaugeImageIndex returns, plus 0 for the root and 5 for "no gauge". A
// number outside 0 to 5, such as its -1, gives an empty icon.
QIcon SelectGaugeImage(int image)
{
    switch (image) {
    case 0: return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    case 1: return GaugeStateIcon(0, true);
    case 2: return GaugeStateIcon(0, false);
    case 3: return GaugeStateIcon(1, true);
    case 4: return GaugeStateIcon(1, false);
    case 5: return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    default: return {};
    }
}

// With a null parent the node belongs to no tree until the caller adds it; with a parent, the
// parent owns it.
QTreeWidgetItem *MakeGaugeNode(QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *node = new QTreeWidgetItem(parent, {text});
    node->setIcon(0, SelectGaugeImage(image));
    node->setData(0, SelectGaugeImageRole, image);
    return node;
}

} // namespace FormSelectGaugeImpl

using namespace FormSelectGaugeImpl;

namespace FormSelectGaugeRegistry {
TFormSelectGauge *Instance = nullptr;
}

TFormSelectGauge *FormSelectGauge()
{
    return FormSelectGaugeRegistry::Instance;
}

TFormSelectGauge::TFormSelectGauge(QWidget *parent) : QDialog(parent)
{
    if (!FormSelectGaugeRegistry::Instance)
        FormSelectGaugeRegistry::Instance = this;
    setObjectName(QStringLiteral("FormSelectGauge"));
    setWindowTitle(LoadResString(SSelectGaugeTitle));
    auto *text = new QLabel(LoadResString(SSelectGaugeText), this);
    text->setWordWrap(true);
    TreeViewGauge = new QTreeWidget(this);
    TreeViewGauge->setObjectName(QStringLiteral("TreeViewGauge"));
    TreeViewGauge->setHeaderHidden(true);
    TreeViewGauge->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ActionOK = new QAction(LoadResString(SOK), this);
    connect(ActionOK, &QAction::triggered, this, [this] { ActionOKExecute(); });
    ButtonOK = new QPushButton(ActionOK->text(), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeViewGauge, &QTreeWidget::currentItemChanged, this, [this] { ActionOKUpdate(); });
    connect(TreeViewGauge, &QTreeWidget::itemDoubleClicked, this, [this] { ActionOK->trigger(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(TreeViewGauge, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(320, 340);
    ApplyUIFont(this);
}

// Kinds 1 and 3 share their pictures: a connected gauge of kind 3 gives 3, an unconnected one
// gives 4.
int TFormSelectGauge::GaugeImageIndex(std::uint8_t kind, bool connected)
{
    switch (kind) {
    case 0: return connected ? 1 : 2;
    case 1:
    case 3: return connected ? 3 : 4;
    default: return -1;
    }
}

void TFormSelectGauge::FormShow()
{
    {
        // The lock covers just the copy. The tree is then built from Gauges, so the registered
        // list isn't held while widgets are made.
        TGaugeList &registered = GaugeList();
        std::lock_guard lock(registered.LockObject());
        Gauges.Assign(registered);
    }
    // Clearing deletes the old nodes, so MyGaugesNode and NoGaugeNode are replaced straight after
    // it.
    TreeViewGauge->clear();
    MyGaugesNode = MakeGaugeNode(nullptr, LoadResString(SMyGauges), 0);
    TreeViewGauge->addTopLevelItem(MyGaugesNode);
    NoGaugeNode = MakeGaugeNode(MyGaugesNode, LoadResString(SNoGauge), 5);
    // Stays null when the linked gauge is gone or filtered out below. No node is then current, and
    // OK stays disabled until the user picks one.
    QTreeWidgetItem *select = SelectedGaugeID == -1 ? NoGaugeNode : nullptr;
    TGaugeTypeList &types = GaugeTypeList();
    for (int i = 0; i < Gauges.Count(); ++i) {
        const TGaugeItem *gauge = Gauges.GetItem(i);
        if (gauge->GaugeType == 2)
            continue; // the handheld sends no individual readings
        {
            std::lock_guard lock(types.LockObject());
            const TGaugeTypeItem *type = types.Find(gauge->GaugeTypeID);
            // All required bits must be present: with RequiredFlags 0x50, a type with Flags 0x10
            // gives 0x10 and is skipped. RequiredFlags 0 lets every known type through.
            if (!type || (type->Flags & RequiredFlags) != RequiredFlags)
                continue;
        }
        // A gauge without a panel, or whose form doesn't offer the link interface, counts as not
        // connected.
        const auto *panel = dynamic_cast<const IGaugePanelLink *>(gauge->CommsForm);
        const bool connected = panel && panel->ConnectionStatus() == 1;
        QTreeWidgetItem *node = MakeGaugeNode(MyGaugesNode, gauge->Description, GaugeImageIndex(gauge->GaugeType, connected));
        node->setData(0, SelectGaugeKeyRole, gauge->GaugeID);
        if (gauge->GaugeID == SelectedGaugeID)
            select = node;
    }
    MyGaugesNode->setExpanded(true);
    TreeViewGauge->setCurrentItem(select);
    ActionOKUpdate();
}

void TFormSelectGauge::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFormSelectGauge::ActionOKUpdate()
{
    const QTreeWidgetItem *node = TreeViewGauge->currentItem();
    // The root itself can't be chosen; its parent is null, so it fails both tests.
    const bool enabled = node && (node == NoGaugeNode || node->parent() == MyGaugesNode);
    ActionOK->setEnabled(enabled);
    ButtonOK->setEnabled(enabled);
}

void TFormSelectGauge::ActionOKExecute()
{
    // The state is worked out again here, so a current node that can't be chosen never reaches the
    // read of its key.
    ActionOKUpdate();
    if (!ActionOK->isEnabled())
        return;
    const QTreeWidgetItem *node = TreeViewGauge->currentItem();
    SelectedGaugeID = node == NoGaugeNode ? -1 : node->data(0, SelectGaugeKeyRole).toInt();
    accept();
}

TFormSelectGauge::~TFormSelectGauge()
{
    // An instance that was never registered must leave the pointer to the first one alone.
    if (FormSelectGaugeRegistry::Instance == this)
        FormSelectGaugeRegistry::Instance = nullptr;
}
