// A user's road with a simulated gauge, in the real program: the first
// start opens the add-gauge wizard, which registers an RS-232 Aspen mk4 on
// COM7 (or finds one by a Bluetooth search over the BlueZ stand-in); its
// node and panel appear; Connect lists the gauge's batches; Download into a
// new folder writes one file per batch with the gauge's readings, and the
// file pane lists them.
#include "tests/app/GaugeAppTestSupport.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "comms/bluetooth/UnitBlueToothMicrosoft.h"
#include "comms/ports/UnitComPortName.h"
#include "tests/sim/UnitSimBluez.h"
#include "tests/sim/UnitSimSocket.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <dlfcn.h>
#include <iostream>

using namespace GaugeAppTest;
using GaugeThreadTest::Mk4ReadingsBatch;

namespace GaugesEndToEndTest {

// Runs the real program from its first start to the downloaded files, once with a gauge on a
// serial port and once with one reached through a mock Bluetooth stack. SetUp hooks modal dialogs,
// so the wizard script runs while Start waits, and PickNewFolder runs when Download asks for a
// folder. A test must therefore set PlayWizard, and Pin if a PIN dialog comes, before it calls
// Start. Both tests then hand over to ConnectAndDownload, which needs the single gauge node that
// Start waited for. Main points into Program and is dead once Program is reset.
QTreeWidgetItem *Row(QTreeWidget *list, const QString &text)
{
    // Only top-level rows are searched and column 0 must match exactly; the first of two equal
    // captions wins, and callers assert on the null of a missing one.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            return list->topLevelItem(i);
    return nullptr;
}

// The wizard as a user goes through it: the choice of connection, then
// what the path asks, then Finish.
void AddSerialGauge(TFormAddGaugeWizard &w)
{
    // QWizard enters its start page when it is first shown, so clicks and currentId mean something
    // only from here on.
    w.show();
    // click() does nothing on a disabled button, so an incomplete page leaves the wizard where it
    // is and the check of the last page fails.
    auto next = [&] { w.button(QWizard::NextButton)->click(); };
    next();
    w.RadioSerial->click();
    next();
    QTreeWidgetItem *type = Row(w.ListViewGaugeTypes, QStringLiteral("Vostrel Aspen/4"));
    ASSERT_TRUE(type);
    w.ListViewGaugeTypes->setCurrentItem(type);
    next();
    // The port is matched by number, 7, because that is the one the serial test opens its
    // simulator on. Without a match the combo box keeps its selection.
    for (int i = 0; i < w.ComboBoxComPort->count(); ++i)
        if (ComPortNumber(w.ComboBoxComPort->itemText(i)) == 7)
            w.ComboBoxComPort->setCurrentIndex(i);
    next();
    // A failed ASSERT leaves only this helper; Finish is then not clicked and the caller runs on
    // until its own wait fails.
    ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageCompleted);
    w.button(QWizard::FinishButton)->click();
}

// The folder picker: a new folder in Data, named "Survey", then OK.
void PickNewFolder(TFormDownloadBatches &picker)
{
    picker.show();
    EXPECT_EQ(picker.LabelDownload->text(), QStringLiteral("Download selected batches to the folder:"));
    picker.ActionNewFolder->trigger();
    // The action opens the tree's in-place editor, which lies below the view's viewport; findChild
    // reaches it because it searches all descendants.
    auto *editor = picker.TreeViewDownload->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Survey"));
    // Setting the text alone leaves it in the editor. Return commits it, and the new path may show
    // only after events have run, hence the wait.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(ProcessEventsUntil([&] { return picker.GetSelectedFolder().endsWith(QStringLiteral("/Survey/")); },
                                   Patience));
    picker.ButtonOK->click();
}

class GaugesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Default-constructed QLocale objects follow this, so number and date formats do not
        // depend on the machine. TearDown sets the C locale again.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().Clear();
        World = std::make_unique<TGaugeWorld>(true);
        Root = World->Env.DefaultRoot();
        // The dialog's class picks the script. A dialog of another class gets no input here, so a
        // new kind of dialog on this road needs its own branch.
        World->Env.Prompts->OnShowModal = [this](QDialog &dialog) {
            if (auto *wizard = dynamic_cast<TFormAddGaugeWizard *>(&dialog))
                PlayWizard(*wizard);
            else if (auto *picker = dynamic_cast<TFormDownloadBatches *>(&dialog))
                PickNewFolder(*picker);
            else if (auto *auth = dynamic_cast<TFormAuthOptions *>(&dialog))
                auth->EditPinCode->setText(Pin);
        };
    }
    void TearDown() override
    {
        // Program is null when the test has already closed it or never got as far as Start; the
        // remaining steps still have to run.
        if (Program)
            EndsWithin(Patience, "closing the program", [&] { Program->Finish(); });
        // The program runs inside World's environment, so it goes first.
        Program.reset();
        World.reset();
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Returns when the wizard's gauge has its node. A failed ASSERT ends only Start, and the test
    // body goes on, with Main still null if the program did not start.
    void Start()
    {
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start({}));
        World->Register(); // the start registered the threads with the program's own timings
        Main = Program->Main();
        // The first start opens the wizard over "My Gauges".
        ASSERT_TRUE(ProcessEventsUntil([&] { return Main->GaugesNode && Main->GaugesNode->childCount() == 1; },
                                       Patience));
    }
    // A file that cannot be opened gives an empty array, so a contains() check fails with a
    // message instead of stopping the test.
    QByteArray GaugesFile() const
    {
        QFile f(Root + QStringLiteral("Settings/gauges.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Null whenever the docked form is not a gauge panel, so the result has to be checked before
    // use.
    TFormGaugeComms *Panel() const { return qobject_cast<TFormGaugeComms *>(Main->DockedForm()); }

    // Connect, then Download into a new folder; the files and the file pane.
    void ConnectAndDownload(const QString &gaugeName)
    {
        QTreeWidgetItem *node = Main->GaugesNode->child(0);
        EXPECT_EQ(node->text(0), gaugeName);
        EXPECT_EQ(Main->TreeViewMain->currentItem(), node) << "the new gauge is selected";
        TFormGaugeComms *panel = Panel();
        ASSERT_TRUE(panel) << "its node docks its connection panel";
        EXPECT_EQ(panel->objectName(), QStringLiteral("FormGaugeComms"));
        // Asserted rather than expected, because trigger() on a disabled action does nothing and
        // the wait below would only run out of time.
        ASSERT_TRUE(Main->ActionConnect->isEnabled());
        EXPECT_FALSE(Main->ActionDisconnect->isEnabled()) << "nothing to disconnect yet";
        EXPECT_FALSE(Main->ActionDownload->isEnabled()) << "no batch listed yet";
        Main->ActionConnect->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return panel->ListViewGauge->topLevelItemCount() == 2; }, Patience))
            << panel->LabelStatusValue->text().toStdString() << " "
            << World->Env.Prompts->Messages.join('\n').toStdString();
        EXPECT_EQ(panel->ListViewGauge->topLevelItem(0)->text(0), QStringLiteral("Deck 1"));
        // Column 1 holds the number of readings; 20 is the count both tests give to the batch
        // "Deck 1".
        EXPECT_EQ(panel->ListViewGauge->topLevelItem(0)->text(1), QStringLiteral("20"));
        EXPECT_EQ(panel->LabelStatusValue->text(), QStringLiteral("Connected"));
        // The rows can be there before the action is enabled, so this state gets its own wait
        // before the trigger.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionDownload->isEnabled(); }, Patience));

        // Opens the folder picker, which the hook answers through PickNewFolder; its folder
        // "Survey" gives the path expected below.
        Main->ActionDownload->trigger();
        const QString survey = Root + QStringLiteral("Data/Survey/");
        ASSERT_TRUE(ProcessEventsUntil([&] { return FilesIn(survey).size() == 2; }, Patience))
            << FilesIn(survey).join(',').toStdString();
        EXPECT_EQ(FilesIn(survey), QStringList({"Deck 1.tsb", "Hull.tsb"})) << "one file per batch";
        for (const auto &[name, count] : {std::pair{QStringLiteral("Deck 1.tsb"), 20}, std::pair{QStringLiteral("Hull.tsb"), 5}}) {
            auto file = LoadBatchFile(survey + name);
            ASSERT_TRUE(file) << name.toStdString();
            const TBatchItem *b = file->FirstBatch();
            // Asserted before the loop, which would otherwise index past the rows of a short
            // batch. The batch pointer is borrowed from file, so file has to stay in scope.
            ASSERT_EQ(b->Rows, count);
            // Reading i is (100 + i) / 1000, so "Deck 1" runs from 0.100 to 0.119 and "Hull" from
            // 0.100 to 0.104. The tolerance only absorbs floating-point error.
            for (int i = 0; i < count; ++i)
                EXPECT_NEAR(b->GetReading(i), (100 + i) / 1000.0, 1e-9) << "the simulator's reading " << i;
            EXPECT_EQ(b->GaugeTypeID, QStringLiteral("VOSTREL_ASPEN_MK4"));
        }

        // The folder is in the tree; selecting it, the file pane lists the files.
        QTreeWidgetItem *folder = Main->FindFolderNode(Main->GetDataFolder(), survey, Main->DataNode);
        ASSERT_TRUE(folder) << "the picker's new folder reached the tree";
        Main->TreeViewMain->setCurrentItem(folder);
        TFormLocal *pane = Program->Local();
        ASSERT_TRUE(ProcessEventsUntil([&] { return pane->FileList.Count() == 2; }, Patience));
        QStringList listed;
        for (int i = 0; i < pane->FileList.Count(); ++i)
            listed << QFileInfo(pane->FileList.GetItem(i)->FileName).fileName();
        // Sorted here so that the pane's own sort order does not matter to the comparison.
        listed.sort();
        EXPECT_EQ(listed, QStringList({"Deck 1.tsb", "Hull.tsb"}));
        EXPECT_EQ(Main->DockedForm(), pane);
        // The panel is no longer docked at this point, yet it still has its thread: moving to
        // another node must not end the connection.
        EXPECT_EQ(panel->Thread() != nullptr, true) << "the gauge stays connected, in live readings now";
    }

    // Calling an empty std::function throws, so each test assigns this before Start.
    std::function<void(TFormAddGaugeWizard &)> PlayWizard;
    QString Pin;
    std::unique_ptr<TGaugeWorld> World;
    QString Root;
    // Declared after World, so member destruction too would take the program down first.
    std::unique_ptr<TTessalyProgram> Program;
    TFormMain *Main = nullptr;
};

// The stand-in socket library of the BlueZ stack (the copy the binding loaded).
struct TWsStub
{
    void (*Offer)(std::uint64_t, int) = nullptr;
    void (*SetPresent)(std::uint64_t, int) = nullptr;
    void (*Reset)() = nullptr;
    void *Handle = nullptr;
    bool Load()
    {
        // Opening one library file twice in a process gives the same loaded library, so sockets
        // offered through these pointers are the ones the binding finds. RTLD_LOCAL keeps its
        // symbols out of the global lookup.
        Handle = ::dlopen(TESSALY_MS_BLUEZ "/libws2_32.so", RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return false;
        Offer = reinterpret_cast<decltype(Offer)>(::dlsym(Handle, "stub_ws_offer"));
        SetPresent = reinterpret_cast<decltype(SetPresent)>(::dlsym(Handle, "stub_ws_set_present"));
        Reset = reinterpret_cast<decltype(Reset)>(::dlsym(Handle, "stub_ws_reset"));
        return Offer && SetPresent && Reset;
    }
    ~TWsStub()
    {
        // Only gives back this handle's reference; the library stays loaded for as long as another
        // user holds it.
        if (Handle)
            ::dlclose(Handle);
    }
};

} // namespace GaugesEndToEndTest

using namespace GaugesEndToEndTest;

TEST_F(GaugesEndToEnd, SerialGaugeFromTheWizardToTheFilePane)
{
    GaugeThreadTest::TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    sim.Locked([](TSimPacketGauge &g) {
        // The wizard stores this type without a rate; the poll tries 9600
        // first and waits long at a rate the gauge does not hear.
        g.Baud = 9600;
        // The names become the file names and the counts the row counts that ConnectAndDownload
        // checks, so the three places change together.
        g.Batches = {Mk4ReadingsBatch(QStringLiteral("Deck 1"), 0x1C, 20), Mk4ReadingsBatch(QStringLiteral("Hull"), 0x20, 5)};
        return 0;
    });
    PlayWizard = [](TFormAddGaugeWizard &w) { AddSerialGauge(w); };
    Start();
    // Read from disk while the program is still running, so the gauge must be saved when it is
    // added and not only on closing. The text is the type's caption plus the port.
    EXPECT_TRUE(GaugesFile().contains("<Description>Vostrel Aspen/4 COM7</Description>"))
        << GaugesFile().toStdString();
    ConnectAndDownload(QStringLiteral("Vostrel Aspen/4 COM7"));
}

// The same road over Bluetooth: the wizard's search finds the gauge through
// BlueZ, no PIN is given (the gauge needs no pairing), and its RFCOMM link
// carries the download.
TEST_F(GaugesEndToEnd, BlueToothGaugeFromTheSearchToTheFilePane)
{
    const QString missing = TSimBluez::Missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TSimBluez::UseBus();
    // The stack's pauses, shortened for the search and the gauge's link.
    TMicrosoftTimings &quick = World->Timings.Microsoft;
    quick.BondSleepMs = 1;
    quick.CloseSleepMs = 1;
    quick.ClosePollMs = 1;
    quick.NameWaitMs = 300;
    quick.InquiryMultiplier = 0;
    quick.NamePollMs = 5;
    // The shortened pauses were written through a reference into World->Timings, so the threads
    // are registered again. Start repeats this after the program has registered its own.
    World->Register();
    TBlueToothTimings radio;
    radio.RadioPollMs = 2;
    TWsStub ws;
    ASSERT_TRUE(ws.Load()) << ::dlerror();
    ws.Reset();
    // The folder is changed only between ending the stacks and starting them again, so no running
    // stack sees it change.
    FinalizeBlueToothStacks();
    SetBlueToothLibraryFolder(QStringLiteral(TESSALY_MS_BLUEZ));
    InitializeBlueToothStacks(radio);
    TSimBluez bluez;
    ASSERT_TRUE(bluez.Start(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1", "connected": true, "returns": true}]})"))
        << bluez.Error.toStdString();
    ASSERT_TRUE(ProcessEventsUntil([] { return DetectBlueToothStack() != BlueToothStackNone; }, Patience));

    // The six hex pairs of the mock gauge's address joined into one number, the first pair
    // highest. Both must name the same device, or the search would find a gauge that has no
    // socket.
    constexpr std::uint64_t Address = 0x0019A1000001ull;
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    gauge.Batches = {Mk4ReadingsBatch(QStringLiteral("Deck 1"), 0x1C, 20), Mk4ReadingsBatch(QStringLiteral("Hull"), 0x20, 5)};
    std::mutex gaugeLock;
    auto peer = std::make_unique<TSimSocketPeer>([&](QByteArrayView bytes) {
        std::lock_guard<std::mutex> lock(gaugeLock);
        // The gauge is handed its own rate, so the rate always matches; it plays no part on this
        // link.
        gauge.Receive(bytes, gauge.Baud);
    });
    // Set only once peer exists, because the answers go out through it. Bytes thus pass from peer
    // to gauge and back, and the rate argument is ignored.
    gauge.Output = [&](QByteArrayView bytes, int) { peer->Send(bytes); };
    ws.SetPresent(Address, 1);
    ws.Offer(Address, peer->TakeHostEnd());

    Pin = QString();
    PlayWizard = [this](TFormAddGaugeWizard &w) {
        // Copied in before the wizard is shown, so the search already runs with the short pauses.
        w.SearchTimings = World->Timings;
        w.show();
        w.button(QWizard::NextButton)->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return w.RadioBlueTooth->isEnabled(); }, Patience));
        w.RadioBlueTooth->click();
        w.button(QWizard::NextButton)->click();
        ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageGaugeSearch);
        // No click here: the wizard leaves the search page by itself when the search is over.
        ASSERT_TRUE(ProcessEventsUntil([&] { return w.currentId() == TFormAddGaugeWizard::PageGaugeSelect; }, Patience))
            << "the search ends on the selection page";
        QTreeWidgetItem *found = Row(w.ListViewAvailable, QStringLiteral("Vostrel-Aspen/4 1"));
        ASSERT_TRUE(found);
        EXPECT_FALSE(w.button(QWizard::NextButton)->isEnabled()) << "nothing added yet";
        found->setSelected(true);
        w.findChild<QPushButton *>(QStringLiteral("ButtonAddGauge"))->click();
        ASSERT_TRUE(w.button(QWizard::NextButton)->isEnabled());
        w.button(QWizard::NextButton)->click();
        ASSERT_EQ(w.currentId(), TFormAddGaugeWizard::PageCompleted);
        w.button(QWizard::FinishButton)->click();
    };
    Start();
    EXPECT_TRUE(GaugesFile().contains("<Description>Vostrel-Aspen/4 1</Description>"));
    EXPECT_EQ(World->Env.Prompts->Dialogs.count(QStringLiteral("FormAuthOptions")), 1) << "the PIN was asked";
    {
        // The list is read under its own lock because the program is still running beside the
        // test.
        std::lock_guard lock(GaugeList().LockObject());
        ASSERT_EQ(GaugeList().Count(), 1);
        const TGaugeItem *g = GaugeList().GetItem(0);
        EXPECT_EQ(g->GaugeType, GaugeLink::BlueTooth);
        EXPECT_EQ(g->Address, Address);
        EXPECT_TRUE(g->PinCode.isEmpty());
        EXPECT_FALSE(g->Authenticate);
        EXPECT_TRUE(g->AutoConnect);
    }
    ConnectAndDownload(QStringLiteral("Vostrel-Aspen/4 1"));
    if (HasFailure())
        std::cerr << "BlueZ mock log:\n" << bluez.Log().toStdString();

    // Closed here and not left to TearDown: the program must let go of the link before the peer,
    // the stacks and the mock end, in that order. TearDown then finds Program null.
    EndsWithin(Patience, "closing the program", [&] { Program->Finish(); });
    Program.reset();
    peer.reset();
    FinalizeBlueToothStacks();
    SetBlueToothLibraryFolder(QString());
    bluez.Stop();
}
