// The main window's gauge commands with real connection panels and
// simulated gauges: the add-gauge wizard's result applied (keys, nodes,
// panels and threads), Remove Gauge, Connect and Disconnect, the automatic
// connection of present gauges and the handheld's transient gauge.
#include "tests/app/GaugeAppTestSupport.h"

#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "tests/common/MobileFileWriter.h"
#include "tests/sim/UnitSimHandheld.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

using namespace GaugeAppTest;
using GaugeThreadTest::TPtyGauge;

namespace GaugeActionsTest {

// Starts a whole program for each test and finishes it afterwards. The gauge list is shared with
// the gauge threads, so the helpers lock it for the lookup and release it before returning; a
// pointer they return is used without the lock.
class GaugeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed locale keeps texts and numbers independent of the machine. TearDown sets the C
        // locale again.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().Clear();
        World = std::make_unique<TGaugeWorld>(true);
        Root = World->Env.DefaultRoot();
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start({}));
        World->Register(); // the start registered the threads with the program's own timings
        // Part of the start runs through the event loop. The setting turning true is the sign
        // waited for before the main window is used.
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, Patience));
        Main = Program->Main();
        // Drops the dialogs recorded during the start, so that a test sees only its own.
        World->Env.Prompts->Dialogs.clear();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so the program is checked first. Finishing
        // is bounded in time, because a gauge thread that does not end would otherwise hang the
        // whole run.
        if (Program)
            EndsWithin(Patience, "closing the program", [&] { Program->Finish(); });
        // The program goes before the world whose environment and prompts it was started in.
        Program.reset();
        World.reset();
        Settings().AutoSave = false;
        // The settings are shared by the whole process, so they are emptied here as well as in
        // SetUp.
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }

    // Registers RS-232 Aspen mk4 gauges and rebuilds the tree and panels.
    void Register(const QList<std::pair<std::int32_t, int>> &keysAndPorts)
    {
        {
            // The inner block releases the lock before SaveGauges and LoadGaugesAndTree run, so
            // neither is called with it held here.
            std::lock_guard lock(GaugeList().LockObject());
            for (const auto &[key, port] : keysAndPorts) {
                TGaugeItem *g = GaugeList().Add();
                g->GaugeID = key;
                g->GaugeType = GaugeLink::RS232;
                // For a serial gauge the address is the port number: {1, 7} makes gauge 1 on port
                // 7, where a TPtyGauge created with 7 answers.
                g->Address = std::uint64_t(port);
                g->BaudRate = 19200;
                g->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
                g->Description = QStringLiteral("G%1").arg(key);
            }
        }
        SaveGauges();
        Main->LoadGaugesAndTree();
    }
    // Gives null both for an unknown key and for a gauge without a panel.
    QObject *PanelOf(std::int32_t key) const
    {
        std::lock_guard lock(GaugeList().LockObject());
        const TGaugeItem *g = GaugeList().FindByGaugeID(key);
        return g ? g->CommsForm : nullptr;
    }
    // The panel is stored as a QObject, so the link interface is found by a cast at run time. No
    // panel gives null, and a test that uses the result at once relies on having registered the
    // key before.
    IGaugePanelLink *LinkOf(std::int32_t key) const { return dynamic_cast<IGaugePanelLink *>(PanelOf(key)); }
    // The cast is not checked at run time; it relies on TreeNode holding a tree item or null.
    QTreeWidgetItem *NodeOf(std::int32_t key) const
    {
        std::lock_guard lock(GaugeList().LockObject());
        const TGaugeItem *g = GaugeList().FindByGaugeID(key);
        return g ? static_cast<QTreeWidgetItem *>(g->TreeNode) : nullptr;
    }
    // The keys come in list order, so a comparison also shows where a gauge was put.
    QList<std::int32_t> Keys() const
    {
        std::lock_guard lock(GaugeList().LockObject());
        QList<std::int32_t> keys;
        for (int i = 0; i < GaugeList().Count(); ++i)
            keys << GaugeList().GetItem(i)->GaugeID;
        return keys;
    }
    QStringList NodeTexts() const
    {
        QStringList texts;
        for (int i = 0; i < Main->GaugesNode->childCount(); ++i)
            texts << Main->GaugesNode->child(i)->text(0);
        return texts;
    }
    // Processes events until the status is 1, connected, or the time is up. The link is looked up
    // anew in each round, so a panel that is missing or replaced meanwhile counts as not
    // connected.
    bool Connected(std::int32_t key)
    {
        return ProcessEventsUntil([&] { return LinkOf(key) && LinkOf(key)->ConnectionStatus() == 1; }, Patience);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray GaugesFile() const
    {
        QFile f(Root + QStringLiteral("Settings/gauges.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before the program, so that the default destruction order agrees with TearDown:
    // program first, world last.
    std::unique_ptr<TGaugeWorld> World;
    QString Root;
    std::unique_ptr<TTessalyProgram> Program;
    // Not owned here; it comes from the program and is used only while that is running.
    TFormMain *Main = nullptr;
};

} // namespace GaugeActionsTest

using namespace GaugeActionsTest;

// The wizard removes the gauge with the largest key and adds one in the
// same run: the new gauge gets a key above both lists, so the removed
// gauge's panel and thread go and the kept ones stay as they were.
TEST_F(GaugeWindow, AddingAfterRemovingTheLargestKeyKeepsNodesPanelsAndThreadsRight)
{
    // One simulated gauge for each port registered below, up before the connections start.
    TPtyGauge sim7(TSimPacketModel::AspenMK4, 7), sim8(TSimPacketModel::AspenMK4, 8), sim9(TSimPacketModel::AspenMK4, 9);
    Register({{1, 7}, {2, 8}, {3, 9}});
    ASSERT_EQ(NodeTexts(), QStringList({"G1", "G2", "G3"}));
    // All three connections are started before the first is waited for, so the threads come up
    // side by side.
    for (std::int32_t key : {1, 2, 3})
        LinkOf(key)->ConnectGauge(GaugeMode::Download, true);
    for (std::int32_t key : {1, 2, 3})
        ASSERT_TRUE(Connected(key)) << key;
    // These addresses are kept to be compared after the wizard: equal pointers show that the kept
    // gauges still have the same panels and threads, not new ones in the same state.
    QObject *panel1 = PanelOf(1);
    QObject *panel2 = PanelOf(2);
    TThreadGaugeComms *thread1 = LinkOf(1)->Thread();
    TThreadGaugeComms *thread2 = LinkOf(2)->Thread();

    // Takes the user's part while the modal dialog would be open, inside the trigger below. It
    // changes only the wizard's own list, which the window applies once the dialog is accepted.
    World->Env.Prompts->OnShowModal = [](QDialog &dialog) {
        auto &wizard = dynamic_cast<TFormAddGaugeWizard &>(dialog);
        // Goes from the end to the start, because deleting an item moves the later ones down.
        for (int i = wizard.CurrentGauges.Count() - 1; i >= 0; --i)
            if (wizard.CurrentGauges.GetItem(i)->GaugeID == 3)
                wizard.CurrentGauges.Delete(i);
        // No key is set: choosing it is the window's job. The new gauge also takes port 9, the one
        // the removed gauge was using.
        TGaugeItem *added = wizard.CurrentGauges.Add();
        added->GaugeType = GaugeLink::RS232;
        added->Address = 9;
        added->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        added->Description = QStringLiteral("New");
    };
    // Applying the result has to end the removed gauge's running thread, so the command is given a
    // time limit.
    EndsWithin(Patience, "Add Gauge", [&] { Main->ActionAddGauge->trigger(); });
    // The old list ends at 3 and the kept gauges at 2. Counting from the kept ones alone would
    // give 3 again, and the new gauge could then be taken for the removed one with its panel and
    // thread.
    EXPECT_EQ(Keys(), (QList<std::int32_t>{1, 2, 4})) << "the new key lies above the removed one";
    EXPECT_EQ(NodeTexts(), QStringList({"G1", "G2", "New"})) << "one node per gauge";
    EXPECT_EQ(PanelOf(1), panel1);
    EXPECT_EQ(PanelOf(2), panel2);
    EXPECT_EQ(LinkOf(1)->Thread(), thread1) << "a kept gauge keeps its running thread";
    EXPECT_EQ(LinkOf(2)->Thread(), thread2);
    EXPECT_EQ(LinkOf(1)->ConnectionStatus(), 1);
    auto *added = qobject_cast<TFormGaugeComms *>(PanelOf(4));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GaugeID, 4);
    // Adding a gauge makes its panel but starts no connection.
    EXPECT_EQ(added->Thread(), nullptr);
    EXPECT_EQ(NodeOf(4), Main->GaugesNode->child(2));
    EXPECT_EQ(Main->TreeViewMain->currentItem(), NodeOf(4)) << "the new gauge is selected";
    EXPECT_EQ(Main->DockedForm(), added);
    // The thread may end after the command has returned, so the port is polled.
    EXPECT_TRUE(ProcessEventsUntil([] { return GaugeThreadTest::PortFree(9); }, Patience))
        << "the removed gauge's thread has ended";
    const QByteArray saved = GaugesFile();
    EXPECT_TRUE(saved.contains("G1") && saved.contains("G2") && saved.contains("New"));
    EXPECT_FALSE(saved.contains("G3"));

    // A cancelled wizard changes nothing.
    World->Env.Prompts->OnShowModal = [](QDialog &dialog) {
        dynamic_cast<TFormAddGaugeWizard &>(dialog).CurrentGauges.Clear();
    };
    // The handler above has emptied the wizard's list. Were it applied in spite of Rejected, all
    // three gauges would go.
    World->Env.Prompts->ModalResults = {QDialog::Rejected};
    Main->ActionAddGauge->trigger();
    EXPECT_EQ(Keys(), (QList<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(LinkOf(1)->Thread(), thread1);
}

TEST_F(GaugeWindow, ConnectDisconnectAndRemoveGauge)
{
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    // The batch is put in before connecting, because Download is enabled only once the panel has a
    // batch list. Locked gives access to the simulated gauge while its own lock is held.
    sim.Locked([](TSimPacketGauge &g) {
        g.Batches = {GaugeThreadTest::Mk4ReadingsBatch(QStringLiteral("Deck"), 0x1C, 2)};
        return 0;
    });
    Register({{1, 7}, {2, 8}});
    // Selecting the node docks the gauge's panel, and the states of the commands below follow from
    // that selection.
    Main->TreeViewMain->setCurrentItem(NodeOf(1));
    EXPECT_EQ(Main->DockedForm(), PanelOf(1));
    EXPECT_TRUE(Main->ActionConnect->isEnabled());
    EXPECT_FALSE(Main->ActionDisconnect->isEnabled());
    EXPECT_TRUE(Main->ActionRemoveGauge->isEnabled());
    EXPECT_FALSE(Main->ActionDownload->isEnabled());
    LinkOf(1)->SetFailureCount(2); // the window's Connect clears a hold-off
    Main->ActionConnect->trigger();
    EXPECT_EQ(LinkOf(1)->GetFailureCount(), 0);
    ASSERT_TRUE(Connected(1));
    // This item role holds the number of the node's image: 9 for a connected RS-232 gauge and 10
    // once it is disconnected.
    EXPECT_EQ(NodeOf(1)->data(0, Qt::UserRole + 2).toInt(), 9) << "RS-232, connected";
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionDownload->isEnabled(); }, Patience))
        << "Download follows the panel's batch list";
    EXPECT_FALSE(Main->ActionConnect->isEnabled());
    EXPECT_TRUE(Main->ActionDisconnect->isEnabled());
    Main->ActionDisconnect->trigger();
    // Disconnecting only asks the thread to end. The panel stays, and its thread pointer turns
    // null when the thread is gone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return LinkOf(1)->Thread() == nullptr; }, Patience));
    // Status 3 means not connected, as against 1 for connected.
    EXPECT_EQ(LinkOf(1)->ConnectionStatus(), 3);
    EXPECT_EQ(NodeOf(1)->data(0, Qt::UserRole + 2).toInt(), 10);
    EXPECT_TRUE(Main->ActionConnect->isEnabled());

    // Remove: No keeps it; Yes stops its thread and forgets it.
    LinkOf(1)->ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(Connected(1));
    // Queues the reply to the next question, which would otherwise wait for a user.
    World->Env.Prompts->Answers = {QMessageBox::No};
    Main->ActionRemoveGauge->trigger();
    EXPECT_EQ(World->Env.Prompts->Messages.last(), QStringLiteral("Are you sure you wish to remove the gauge?"));
    EXPECT_EQ(Keys(), (QList<std::int32_t>{1, 2}));
    World->Env.Prompts->Answers = {QMessageBox::Yes};
    EndsWithin(Patience, "Remove Gauge of a connected gauge", [&] { Main->ActionRemoveGauge->trigger(); });
    EXPECT_EQ(Keys(), QList<std::int32_t>{2});
    EXPECT_EQ(NodeTexts(), QStringList{"G2"});
    // The selected node is gone with its gauge, so the selection falls back to the parent of the
    // gauge nodes.
    EXPECT_EQ(Main->TreeViewMain->currentItem(), Main->GaugesNode);
    // Checked without waiting, unlike after the wizard: Remove Gauge returns only when the thread
    // has ended and released its port.
    EXPECT_TRUE(GaugeThreadTest::PortFree(7));
    EXPECT_FALSE(GaugesFile().contains("G1"));
}

// The monitors' reports: Bluetooth and RS-232 gauges marked for automatic
// connection whose address is theirs alone; every FTDI and maker-USB gauge.
TEST_F(GaugeWindow, PresentGaugesAreConnectedAutomatically)
{
    // Only port 7 has a simulated gauge. Gauge 2 on port 8 must not be tried at all, as it does
    // not ask for automatic connection.
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    Register({{1, 7}, {2, 8}});
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Adds to the shared list directly, so it may be called only while the lock above is held.
        auto add = [](std::int32_t key, std::uint8_t kind, std::uint64_t address, bool autoConnect) {
            TGaugeItem *g = GaugeList().Add();
            g->GaugeID = key;
            g->GaugeType = kind;
            g->Address = address;
            g->AutoConnect = autoConnect;
            // The Rowan mk3 reaches FTDI gauges too.
            g->GaugeTypeID = QString::fromLatin1(kind == GaugeLink::FTDI ? GaugeTypeIdHolly : "VOSTREL_ASPEN_MK4");
            g->Description = QStringLiteral("G%1").arg(key);
        };
        add(3, GaugeLink::BlueTooth, 0xA1, true);
        add(4, GaugeLink::BlueTooth, 0xA1, true); // the same address twice: never automatic
        add(5, GaugeLink::FTDI, 0, false);       // FTDI: always, whatever AutoConnect says
        GaugeList().FindByGaugeID(1)->AutoConnect = true;
    }
    SaveGauges();
    Main->LoadGaugesAndTree();
    // The monitors report a list of gauges within reach. This copy of the whole list says that all
    // five are present, so which ones connect depends only on the window's rules.
    TGaugeList present;
    {
        std::lock_guard lock(GaugeList().LockObject());
        present.Assign(GaugeList());
    }
    // Runs after the lock has been released, with the copy as its argument. The Bluetooth
    // monitor's report covers the serial gauges too.
    Main->BlueToothMonitorUpdate(present);
    ASSERT_TRUE(LinkOf(1)->Thread()) << "RS-232 with automatic connection";
    EXPECT_EQ(LinkOf(2)->Thread(), nullptr) << "no automatic connection asked";
    EXPECT_EQ(LinkOf(3)->Thread(), nullptr) << "two gauges share the address";
    EXPECT_EQ(LinkOf(4)->Thread(), nullptr);
    EXPECT_EQ(LinkOf(5)->Thread(), nullptr) << "not the Bluetooth monitor's";
    ASSERT_TRUE(Connected(1));
    // Connections started by a monitor ask for live readings, while the handheld's asks for a
    // download.
    EXPECT_EQ(LinkOf(1)->Thread()->GetRequestedMode(), GaugeMode::Live) << "live readings";

    Main->USBMonitorChange(present);
    EXPECT_NE(LinkOf(5)->Thread(), nullptr) << "an FTDI gauge without automatic connection";
    EXPECT_EQ(LinkOf(2)->Thread(), nullptr) << "the USB monitor connects only USB gauges";
    // The thread starts, finds nothing to open and ends by itself, which leaves the panel without
    // a thread and with one failure counted.
    ASSERT_TRUE(ProcessEventsUntil([&] { return LinkOf(5)->Thread() == nullptr; }, Patience)) << "no adapter here";
    EXPECT_EQ(LinkOf(5)->GetFailureCount(), 1);
    EXPECT_TRUE(World->Env.Prompts->Messages.isEmpty()) << "automatic connections show no error";
    // The same report comes again with one failure already counted, and the thread must start once
    // more.
    Main->USBMonitorChange(present);
    EXPECT_NE(LinkOf(5)->Thread(), nullptr) << "no hold-off for USB gauges";
}

// The handheld comes as a transient gauge, connected for download, and
// goes with its node and panel; it is never saved nor removable.
TEST_F(GaugeWindow, TheHandheldComesAndGoesAsATransientGauge)
{
    using namespace MobileFileWriter;
    // Shared ownership, since the program keeps using the handheld through the library set below.
    auto handheld = std::make_shared<TSimHandheld>(World->Env.Path(QStringLiteral("handheld")));
    handheld->PutFile(QStringLiteral("\\My Documents\\My Coatings\\Deck.tsm"), Version1({Reading(0.1)}));
    SetRapiLibrary(handheld);
    Register({{4, 7}});
    // Set before the handheld appears, because the new gauge takes its units from this setting
    // when it is made; the 2 is found again in its GaugeUnits below.
    Settings().GetSetting(QStringLiteral("BatchUnits"))->SetAsInteger(2);
    Main->MobileDetectChange(true);
    // -1 stands for no handheld, so the key doubles as the sign of its presence.
    ASSERT_NE(Main->HandheldGaugeKey, -1);
    // The largest key in the list is 4, so the transient gauge gets 5 by the same rule as a
    // lasting one.
    EXPECT_EQ(Main->HandheldGaugeKey, 5) << "the next key";
    EXPECT_EQ(NodeTexts(), QStringList({"G4", "Tessaly Mobile"}));
    ASSERT_TRUE(Connected(5));
    EXPECT_EQ(LinkOf(5)->Thread()->GetRequestedMode(), GaugeMode::Download);
    EXPECT_EQ(World->ReadGauge(5, [](TGaugeItem &g) { return int(g.GaugeUnits); }), 2);
    Main->TreeViewMain->setCurrentItem(NodeOf(5));
    EXPECT_FALSE(Main->ActionRemoveGauge->isEnabled());
    // Saved on purpose while the handheld is in the list, so its absence from the file comes from
    // being left out and not from a missing save.
    SaveGauges();
    EXPECT_FALSE(GaugesFile().contains("Tessaly Mobile"));
    // The handheld is still connected here, so its thread has to end before node and panel can go;
    // hence the time limit.
    EndsWithin(Patience, "the handheld going", [&] { Main->MobileDetectChange(false); });
    EXPECT_EQ(Main->HandheldGaugeKey, -1);
    EXPECT_EQ(Keys(), QList<std::int32_t>{4});
    EXPECT_EQ(NodeTexts(), QStringList{"G4"});
    // The library is set for the whole process and has to be taken back, or later tests would
    // still find this handheld.
    SetRapiLibrary(nullptr);
}

// "View the linked batch" of a panel: the window selects the file's folder
// and the file pane the file.
TEST_F(GaugeWindow, TheLinkedBatchIsShownInTheFilePane)
{
    const QString data = Main->GetDataFolder();
    // The folders and the file exist before the gauges are registered, so the link points at a
    // real batch.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Site/Deck")));
    TBatchItem batch;
    batch.Name = QStringLiteral("Live");
    batch.SaveToFile(data + QStringLiteral("Site/Deck/Live.tsb"));
    Register({{1, 7}});
    // The link is stored relative to the Data folder. The file pane below holds the full path, so
    // the window has to join the two.
    World->EditGauge(1, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Site/Deck/Live.tsb"); });
    Main->TreeViewMain->setCurrentItem(NodeOf(1));
    auto *panel = qobject_cast<TFormGaugeComms *>(PanelOf(1));
    ASSERT_TRUE(panel);
    // The gauge was changed behind the panel's back, so the panel has to read it again before it
    // shows the link.
    panel->RefreshGaugeInfo();
    EXPECT_EQ(panel->EditLinkedBatchName->text(), QStringLiteral("Site/Deck/Live.tsb"));
    panel->ActionViewBatch->trigger();
    QTreeWidgetItem *deck = Main->FindFolderNode(data, data + QStringLiteral("Site/Deck/"), Main->DataNode);
    ASSERT_TRUE(deck) << "the folder's nodes were made";
    EXPECT_EQ(Main->TreeViewMain->currentItem(), deck);
    TFormLocal *pane = Program->Local();
    // The pane lists the folder and selects the file through the event loop, so the selection is
    // waited for. The row found is then used as an index into FileList.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pane->SelectedRows().size() == 1; }, Patience));
    EXPECT_EQ(pane->FileList.GetItem(pane->SelectedRows().front())->FileName, data + QStringLiteral("Site/Deck/Live.tsb"));
}
