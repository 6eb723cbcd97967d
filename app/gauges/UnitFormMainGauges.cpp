// The main window's gauge commands (Add Gauge, Remove Gauge, Connect,
// Disconnect, Download, Welcome Screen), the automatic connection of the
// gauges the monitors find present, the handheld's transient gauge, and
// what the gauge panels ask of the window. The window reaches a panel only
// through IGaugePanelLink; the gauge list's lock is held only to copy keys
// and fields, never while a panel is freed, a gauge connected or a
// question asked.
#include "app/shell/UnitFormMain.h"

#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitFormMainImpl.h"
#include "app/shell/UnitPrompts.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <QAction>
#include <QFileInfo>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

using namespace FormMainImpl;

namespace FormMainGaugesImpl {

// A panel's link, when the object is a live panel.
IGaugePanelLink *LinkOf(QObject *panel)
{
    // A null panel, or an object that does not implement the link, gives null, so callers may pass
    // a gauge's CommsForm unchecked and need only test the result.
    return dynamic_cast<IGaugePanelLink *>(panel);
}

} // namespace FormMainGaugesImpl

using namespace FormMainGaugesImpl;

IGaugePanelLink *TFormMain::SelectedGaugeLink() const
{
    return LinkOf(SelectedGaugePanel());
}

// ---- Add and remove -------------------------------------------------------------

void TFormMain::ActionAddGaugeExecute()
{
    StopGaugeMonitors();
    // The destructor restarts the monitors on every way out, an exception included. Being declared
    // before every lock and copy, it runs last, when none of the list locks taken below is held.
    struct TRestartMonitors
    {
        TFormMain *W;
        ~TRestartMonitors() { W->StartGaugeMonitors(); }
    } restart{this};
    TGaugeList &gauges = GaugeList();
    // The wizard works on copies, so the list stays unlocked while the dialog is open. After a
    // cancel, working stays as copied here and added stays empty.
    TGaugeList working;
    {
        std::lock_guard lock(gauges.LockObject());
        working.Assign(gauges);
    }
    std::vector<std::int32_t> added;
    if (FormAddGaugeWizard) {
        FormAddGaugeWizard->CurrentGauges.Assign(working);
        if (Prompts().ShowModal(*FormAddGaugeWizard) == QDialog::Accepted) {
            working.Assign(FormAddGaugeWizard->CurrentGauges);
            // New keys start above every key of both lists: a key of a
            // gauge removed in this same run is never handed out again
            // while its panel and thread may still stand.
            std::int32_t next = working.NextGaugeID();
            {
                std::lock_guard lock(gauges.LockObject());
                next = std::max(next, gauges.NextGaugeID());
            }
            // GaugeID 0 marks an entry the wizard has just made. If the working copy offers 5 as
            // its next key and the live list offers 8, numbering starts at 8, and two new gauges
            // get 8 and 9.
            for (int i = 0; i < working.Count(); ++i)
                if (working.GetItem(i)->GaugeID == 0) {
                    working.GetItem(i)->GaugeID = next++;
                    added.push_back(working.GetItem(i)->GaugeID);
                }
        }
    }
    // Gauges no longer in the list: their panels go outside the lock (each
    // stops its download thread), then their nodes and entries.
    struct TGone
    {
        std::int32_t Id;
        QObject *Panel;
        void *Node;
    };
    // Pointers are copied out here so that the entries can be cleared under the lock while the
    // objects themselves are freed after it. Until the deletion further down, a going gauge
    // remains in the list as an entry without panel or node.
    std::vector<TGone> gone;
    {
        std::lock_guard lock(gauges.LockObject());
        for (int i = 0; i < gauges.Count(); ++i)
            if (TGaugeItem *gauge = gauges.GetItem(i); !working.FindByGaugeID(gauge->GaugeID)) {
                gone.push_back({gauge->GaugeID, gauge->CommsForm, gauge->TreeNode});
                gauge->CommsForm = nullptr; // nobody finds a panel or node that is going
                gauge->TreeNode = nullptr;
            }
    }
    for (const TGone &g : gone)
        FreeGaugePanelAndNode(g.Id, g.Panel, g.Node);
    std::int32_t select = 0;
    {
        std::lock_guard lock(gauges.LockObject());
        // The entries are searched by key again, because the lock was released while the panels
        // were freed and an earlier index may no longer fit. Counting down keeps Delete from
        // shifting entries not yet visited.
        for (const TGone &g : gone)
            for (int i = gauges.Count() - 1; i >= 0; --i)
                if (gauges.GetItem(i)->GaugeID == g.Id)
                    gauges.Delete(i);
        // This must precede the Assign below, after which no working gauge would be missing from
        // the list. The last new one wins: with 8 and 9 added, 9 gets selected. With nothing
        // added, select stays 0 and the tree selection is left alone.
        for (int i = 0; i < working.Count(); ++i)
            if (!gauges.FindByGaugeID(working.GetItem(i)->GaugeID))
                select = working.GetItem(i)->GaugeID;
        gauges.Assign(working); // the kept gauges keep their nodes and panels
    }
    // A failed save is only shown. The changed list stays in memory, and the new gauges still get
    // their nodes and panels below.
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Each key is turned into an index afresh, since CreateGaugePanel takes an index and runs
    // without the lock. The node is stored in the entry before the panel is created, and a key no
    // longer in the list is skipped.
    for (const std::int32_t id : added) {
        int index = -1;
        {
            std::lock_guard lock(gauges.LockObject());
            for (int i = 0; i < gauges.Count(); ++i)
                if (gauges.GetItem(i)->GaugeID == id)
                    index = i;
            if (index < 0)
                continue;
            gauges.GetItem(index)->TreeNode = AddGaugeNode(gauges.GetItem(index)->Description);
        }
        CreateGaugePanel(index);
    }
    QTreeWidgetItem *selectNode = nullptr;
    {
        std::lock_guard lock(gauges.LockObject());
        if (TGaugeItem *gauge = select ? gauges.FindByGaugeID(select) : nullptr)
            selectNode = static_cast<QTreeWidgetItem *>(gauge->TreeNode);
    }
    // The selection is changed after the lock is released, because setCurrentItem emits its
    // signals at once and their handlers run inside this call.
    if (selectNode)
        TreeViewMain->setCurrentItem(selectNode);
    UpdateActions();
}

QTreeWidgetItem *TFormMain::AddGaugeNode(const QString &description)
{
    // Passing GaugesNode as parent appends the node to the tree, which then owns it. Both callers
    // hold the list's lock here, as they store the result in the gauge's entry.
    auto *node = new QTreeWidgetItem(GaugesNode, {description});
    node->setIcon(0, NodeIcon(1));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    GaugesNode->setExpanded(true);
    return node;
}

// Call this without the list's lock and only after clearing CommsForm and TreeNode in the entry,
// so that no lookup returns an object being freed. The order matters: selection, dock and pane let
// go of the panel and node before either is deleted. Either pointer may be null, in which case its
// steps do nothing.
void TFormMain::FreeGaugePanelAndNode(std::int32_t key, QObject *panel, void *nodePointer)
{
    (void)key;
    auto *node = static_cast<QTreeWidgetItem *>(nodePointer);
    // The walk goes from the current item up to the root, so a selection on the gauge's node or
    // anywhere below it moves to GaugesNode before the node goes. A selection elsewhere is
    // untouched.
    for (QTreeWidgetItem *c = TreeViewMain->currentItem(); c && node; c = c->parent())
        if (c == node) {
            TreeViewMain->setCurrentItem(GaugesNode);
            break;
        }
    if (panel && panel == FDocked.data())
        Undock(FDocked);
    if (auto *pane = qobject_cast<TDockedPane *>(panel))
        DetachPane(pane);
    delete panel; // stops the panel's download thread and waits for it
    // Deleting the item also takes it out of the tree and deletes its children.
    delete node;
}

void TFormMain::ActionRemoveGaugeExecute()
{
    const int selected = SelectedGaugeIndex();
    if (selected < 0)
        return;
    if (Prompts().Message(this, LoadResString(SRemoveGaugeQuestion), QString(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Question) != QMessageBox::Yes)
        return;
    TGaugeList &gauges = GaugeList();
    std::int32_t key = 0;
    QObject *panel = nullptr;
    void *node = nullptr;
    {
        std::lock_guard lock(gauges.LockObject());
        // The question runs its own event loop, in which the selection or the list can change, so
        // the index found before it is not reused. The transient handheld gauge is left alone
        // here; it goes when the device is detached.
        const int index = SelectedGaugeIndex();
        if (index < 0 || gauges.GetItem(index)->Transient)
            return;
        key = gauges.GetItem(index)->GaugeID;
        panel = gauges.GetItem(index)->CommsForm;
        node = gauges.GetItem(index)->TreeNode;
        gauges.GetItem(index)->CommsForm = nullptr; // nobody finds a panel or node that is going
        gauges.GetItem(index)->TreeNode = nullptr;
    }
    FreeGaugePanelAndNode(key, panel, node);
    {
        std::lock_guard lock(gauges.LockObject());
        // The lock was released while the panel was freed, so the entry is found by its key and
        // not by the earlier index.
        for (int i = gauges.Count() - 1; i >= 0; --i)
            if (gauges.GetItem(i)->GaugeID == key)
                gauges.Delete(i);
    }
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    UpdateActions();
}

// ---- Connect, disconnect, download, welcome screen ---------------------------------

void TFormMain::ActionConnectExecute()
{
    if (IGaugePanelLink *link = SelectedGaugeLink()) {
        link->SetFailureCount(0); // the hold-off after a failed connection does not apply
        link->ConnectGauge(GaugeMode::Download, true);
    }
    UpdateActions();
}

void TFormMain::ActionDisconnectExecute()
{
    if (IGaugePanelLink *link = SelectedGaugeLink())
        link->DisconnectGauge(false);
    UpdateActions();
}

void TFormMain::ActionDownloadExecute()
{
    if (IGaugePanelLink *link = SelectedGaugeLink())
        link->RunDownloadAction();
}

void TFormMain::ActionWelcomeScreenExecute()
{
    IGaugePanelLink *link = SelectedGaugeLink();
    if (!link)
        return;
    // The screen height comes from the running thread, so without a connection no wizard opens. A
    // height of 64 is passed on as 64, and any other value as 128.
    if (TThreadGaugeComms *thread = link->Thread(); thread && ShowWelcomeScreenWizard)
        ShowWelcomeScreenWizard(*link, thread->GetScreenHeight() == 64 ? 64 : 128);
    // The link is fetched again because the selected gauge, or its panel, may no longer be the
    // same once the wizard has returned.
    if ((link = SelectedGaugeLink()))
        link->UpdateWelcomeImage();
}

// ---- Automatic connection ----------------------------------------------------------

void TFormMain::ConnectPresentGauges(const TGaugeList &present, bool blueToothOrSerial)
{
    // Under the lock only keys are collected; the gauges are connected
    // after it is released (connecting takes the type table first).
    std::vector<std::int32_t> keys;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        for (int i = 0; i < present.Count(); ++i) {
            // The monitor's list supplies only the key. Type, address and AutoConnect are read
            // from the program's own entry, and a key it does not hold is skipped.
            const TGaugeItem *gauge = gauges.FindByGaugeID(present.GetItem(i)->GaugeID);
            if (!gauge)
                continue;
            const IGaugePanelLink *link = LinkOf(gauge->CommsForm);
            // A gauge whose thread still exists is passed over, so repeated reports of the same
            // present gauge do not connect it again.
            if (!link || link->Thread())
                continue;
            if (blueToothOrSerial) {
                // Types 0 and 1 need AutoConnect and an address no other entry shares: if two
                // gauges have the same address, neither is connected. Types 3 and 4 connect
                // regardless of both. Type 2 matches neither branch, as MobileDetectChange
                // connects it itself.
                if ((gauge->GaugeType == 0 || gauge->GaugeType == 1) && gauge->AutoConnect &&
                    gauges.CountAddress(gauge->Address) == 1)
                    keys.push_back(gauge->GaugeID);
            } else if (gauge->GaugeType == 3 || gauge->GaugeType == 4) {
                keys.push_back(gauge->GaugeID);
            }
        }
    }
    for (const std::int32_t key : keys) {
        // The panel is looked up anew for each key, since connecting an earlier gauge may have
        // changed the list. QPointer turns null if the panel is destroyed, and LinkOf then gives
        // null and the gauge is skipped.
        QPointer<QObject> panel;
        {
            TGaugeList &gauges = GaugeList();
            std::lock_guard lock(gauges.LockObject());
            if (const TGaugeItem *gauge = gauges.FindByGaugeID(key))
                panel = gauge->CommsForm;
        }
        if (IGaugePanelLink *link = LinkOf(panel.data()))
            link->ConnectGauge(GaugeMode::Live, false); // live readings, errors only counted
    }
    if (!keys.empty())
        UpdateActions();
}

void TFormMain::BlueToothMonitorUpdate(const TGaugeList &present)
{
    ConnectPresentGauges(present, true);
}

void TFormMain::USBMonitorChange(const TGaugeList &present)
{
    ConnectPresentGauges(present, false);
}

void TFormMain::MobileDetectChange(bool attached)
{
    TGaugeList &gauges = GaugeList();
    // A HandheldGaugeKey of -1 means that no handheld gauge is listed. Repeated reports of the
    // same state therefore neither add a second gauge nor free one twice; they only refresh the
    // actions.
    if (!attached && HandheldGaugeKey != -1) {
        QObject *panel = nullptr;
        void *node = nullptr;
        bool found = false;
        {
            std::lock_guard lock(gauges.LockObject());
            if (TGaugeItem *gauge = gauges.FindByGaugeID(HandheldGaugeKey)) {
                found = true;
                panel = gauge->CommsForm;
                node = gauge->TreeNode;
                gauge->CommsForm = nullptr;
                gauge->TreeNode = nullptr;
            }
        }
        if (found) {
            FreeGaugePanelAndNode(HandheldGaugeKey, panel, node);
            std::lock_guard lock(gauges.LockObject());
            for (int i = gauges.Count() - 1; i >= 0; --i)
                if (gauges.GetItem(i)->GaugeID == HandheldGaugeKey)
                    gauges.Delete(i);
        }
        // The key is reset even if the entry was already gone, as otherwise the next attach would
        // create no gauge.
        HandheldGaugeKey = -1;
    }
    if (attached && HandheldGaugeKey == -1) {
        int index = -1;
        std::int32_t key = 0;
        {
            std::lock_guard lock(gauges.LockObject());
            TGaugeItem *gauge = gauges.Add();
            key = gauges.NextGaugeID();
            gauge->GaugeID = key;
            gauge->GaugeTypeID = QLatin1String(GaugeTypeIdMobile);
            gauge->GaugeType = 2;
            gauge->Description = LoadResString(SHandheldName);
            gauge->Transient = true; // never saved, never removed by the user
            gauge->GaugeUnits = std::uint8_t(Settings().GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger());
            gauge->TreeNode = AddGaugeNode(gauge->Description);
            // Add appended the entry, so its index is the last one. CreateGaugePanel needs that
            // index, while everything after it goes by the key.
            index = gauges.Count() - 1;
        }
        CreateGaugePanel(index);
        // The key is stored before connecting, so a detach reported while ConnectGauge runs can
        // already find the gauge.
        HandheldGaugeKey = key;
        QPointer<QObject> panel;
        {
            std::lock_guard lock(gauges.LockObject());
            if (const TGaugeItem *gauge = gauges.FindByGaugeID(key))
                panel = gauge->CommsForm;
        }
        // Unlike the gauges the monitors connect, the handheld starts in download mode and shows
        // its errors.
        if (IGaugePanelLink *link = LinkOf(panel.data()))
            link->ConnectGauge(GaugeMode::Download, true);
    }
    UpdateActions();
}

// ---- What the gauge panels ask of the window -------------------------------------------

void TFormMain::SetPleaseWaitProgress(const QString &text, int percent)
{
    if (FormPleaseWait)
        FormPleaseWait->SetProgress(text, percent);
}

void TFormMain::SetPleaseWaitCancel(std::function<void()> cancel)
{
    if (FormPleaseWait)
        FormPleaseWait->OnCancel = std::move(cancel);
}

QTreeWidgetItem *TFormMain::GaugeNode(std::int32_t key) const
{
    // Null means an unknown key or a gauge whose node is being removed. The lock covers only the
    // lookup, so use the node at once and do not keep it.
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    const TGaugeItem *gauge = gauges.FindByGaugeID(key);
    return gauge ? static_cast<QTreeWidgetItem *>(gauge->TreeNode) : nullptr;
}

void TFormMain::SetGaugeNodeImage(std::int32_t key, int image)
{
    QTreeWidgetItem *node = GaugeNode(key);
    if (!node)
        return;
    node->setIcon(0, NodeIcon(image));
    // The image number is kept beside the icon because it cannot be read back from the icon
    // itself.
    node->setData(0, ImageRole, image);
    if (TreeViewMain->currentItem() == node)
        UpdateSelectedCaption();
}

void TFormMain::GaugeRenamed(std::int32_t key, const QString &name)
{
    QTreeWidgetItem *node = GaugeNode(key);
    if (!node)
        return;
    node->setText(0, name);
    if (TreeViewMain->currentItem() == node)
        UpdateSelectedCaption();
}

void TFormMain::ShowBatchFile(const QString &path)
{
    // The file name is cut off and the slash put back: "D:/Jobs/North/b1.dat" gives
    // "D:/Jobs/North/".
    const QString folder = QFileInfo(path).path() + u'/';
    SyncFolderPath(GetDataFolder(), folder);
    QTreeWidgetItem *node = FindFolderNode(GetDataFolder(), folder, DataNode);
    if (!node)
        return;
    // Only the ancestors are expanded, which is enough to make the folder's node visible; the node
    // itself keeps its state.
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    TreeViewMain->setCurrentItem(node);
    if (TDockedPane *pane = NodePane(TPaneNode::Data))
        pane->SelectFile(path);
}

void TFormMain::CloseWelcomeScreenWizards()
{
    // The handler is optional, and without one the request does nothing. GaugeConnectionEnded
    // follows the same rule.
    if (OnCloseWelcomeScreenWizards)
        OnCloseWelcomeScreenWizards();
}

void TFormMain::GaugeConnectionEnded()
{
    if (OnGaugeConnectionEnded)
        OnGaugeConnectionEnded();
}
