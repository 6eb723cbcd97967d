// The connection panel of one gauge against simulated gauges of each kind:
// a packet gauge (Aspen mk4), a print-out gauge (Maple), a command gauge
// (Rowan mk2), the handheld and the logging Rowan mk3. Connect, the batch
// list, the download into batch files, live readings and logging; stopping
// the thread from every state without a hang; the hold-off after a failed
// connection, a shared COM port and the settings page.
#include "tests/app/GaugeAppTestSupport.h"

#include "app/gauges/UnitFormDownloadTags.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "comms/ports/UnitComPortName.h"
#include "controls/misc/Animate2.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "core/batch/UnitClimateBatches.h"
#include "platform/UnitTickCount.h"
#include "tests/common/MobileFileWriter.h"
#include "tests/sim/UnitSimHandheld.h"
#include "tests/sim/UnitSimPrintGauge.h"
#include "tests/sim/UnitSimRowanMK2Pty.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace GaugeAppTest;
using GaugeThreadTest::Mk4ReadingsBatch;
using GaugeThreadTest::TPtyGauge;

namespace GaugePanelTest {

// Flattens the list into "first column|second column" strings in display order, so one comparison
// checks the order, names and counts together. A batch named "Deck 10" with four readings gives
// "Deck 10|4"; a name of blanks only gives "|1".
QStringList Rows(const TFormGaugeComms &panel)
{
    QStringList out;
    for (int i = 0; i < panel.ListViewGauge->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = panel.ListViewGauge->topLevelItem(i);
        out << item->text(0) + u'|' + item->text(1);
    }
    return out;
}

// One panel on a stand-in window.
struct TPanelRun
{
    // Stores only the identity of the gauge. The test has to register the gauge itself with
    // World.AddGauge before it calls Attach, because Attach looks it up by this key and sets no
    // link when it finds nothing.
    explicit TPanelRun(std::int32_t key, const QString &typeId) : Host(World.Data)
    {
        Panel.GaugeID = key;
        Panel.GaugeTypeID = typeId;
    }
    ~TPanelRun()
    {
        // Runs before the members are destroyed, also when a failed ASSERT leaves the test early.
        // A simulator declared after the run is already gone by then, so the thread may have to
        // stop with no gauge answering.
        EndsWithin(Patience, "stopping the panel's thread", [&] { Panel.DisconnectGauge(true); });
    }
    void Attach()
    {
        {
            // The lock covers both the lookup and the pointer write, and the inner block releases
            // it before the panel calls below, so none of them runs with the list locked by this
            // method.
            std::lock_guard lock(GaugeList().LockObject());
            if (TGaugeItem *g = GaugeList().FindByGaugeID(Panel.GaugeID))
                g->CommsForm = &Panel;
        }
        // The host has to be set before the icon is updated, because the tests read the resulting
        // image index from Host.Images under the gauge's key.
        Panel.SetHost(&Host);
        Panel.UpdateTreeIcon(); // as the window does when it makes the panel
        Panel.show();
        Panel.PaneShown();
    }
    bool Until(const std::function<bool()> &done, int ms = Patience) { return ProcessEventsUntil(done, ms); }
    // Status 1 is "Connected" in StatusText. The panel learns of it through events, so the wait
    // has to keep processing them; a plain sleep on this thread would never see the change.
    bool Connected() { return Until([&] { return Panel.ConnectionStatus() == 1; }); }
    bool Listed(int rows)
    {
        return Until([&] { return Panel.ListViewGauge->topLevelItemCount() == rows; });
    }
    // Downloads every row into the folder and waits for the files.
    bool Download(const QString &folder, int files)
    {
        // Creates missing parent folders too and succeeds when the folder is already there, so a
        // test may pass World.Data itself.
        QDir().mkpath(folder);
        // Takes whatever is selected at this moment. A new list arrives with every row selected,
        // so a test that wants fewer rows has to change the selection first.
        Panel.DownloadSelectedBatches(folder);
        // A file can appear before the writing is over, so the please-wait window must be hidden
        // as well. The count includes files that were in the folder before, so it proves something
        // only when the folder had none.
        return Until([&] { return FilesIn(folder).size() >= files && !Host.PleaseWaitOn; });
    }

    // The order of these members matters. Host is built from World.Data, so World comes first;
    // destruction runs backwards, so the panel goes while its host and the world still exist.
    TGaugeWorld World;
    TPanelHost Host;
    TFormGaugeComms Panel;
};

} // namespace GaugePanelTest

using namespace GaugePanelTest;

TEST(GaugePanel, StateTextsAndTreeImages)
{
    EXPECT_EQ(TFormGaugeComms::StatusText(0), QStringLiteral("Connnecting"));
    EXPECT_EQ(TFormGaugeComms::StatusText(1), QStringLiteral("Connected"));
    EXPECT_EQ(TFormGaugeComms::StatusText(2), QStringLiteral("Disconnecting"));
    EXPECT_EQ(TFormGaugeComms::StatusText(3), QStringLiteral("Disconnected"));
    // One row for each gauge kind, one column for each status 0 to 3. Connecting and disconnected
    // share the even image, connected and disconnecting the odd one. Kind 1 with status 1 gives 9,
    // kind 2 with status 1 gives 13, the values the connection tests below expect for RS-232 and
    // the handheld.
    const int expected[5][4] = {{8, 7, 7, 8}, {10, 9, 9, 10}, {14, 13, 13, 14}, {16, 15, 15, 16}, {16, 15, 15, 16}};
    // Kind and status are cast to int in the failure message because a std::uint8_t would be
    // printed as a character.
    for (std::uint8_t kind = 0; kind < 5; ++kind)
        for (std::uint8_t status = 0; status < 4; ++status)
            EXPECT_EQ(TFormGaugeComms::GaugeStateImageIndex(kind, status), expected[kind][status])
                << int(kind) << " " << int(status);
    try {
        // Kind 5 is the first value past the table. It has to throw, so reaching the line after
        // the call is itself the failure.
        TFormGaugeComms::GaugeStateImageIndex(5, 1);
        ADD_FAILURE() << "kind 5 has no image";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Gauge Type"));
    }
}

// A packet gauge: connect, list, download into one file per batch name
// with the gauge's readings, names from the gauge made safe, the replace
// question; then disconnect at once.
TEST(GaugePanel, PacketGaugeListsAndDownloadsIntoBatchFiles)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
    r.World.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen on COM7"));
    // A tag in the global list is expected in the saved file further down, so it has to be there
    // before the download starts.
    BatchTagList().Add(QStringLiteral("Job"), QStringLiteral("17"));
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    sim.Locked([](TSimPacketGauge &g) {
        // Taken literally, this name would put the file one level above Site/, which is
        // World.Data. The check for Escape.tsb there proves that the path part was dropped.
        TSimBatch escape = Mk4ReadingsBatch(QStringLiteral("../Escape"), 0x22, 2);
        // Three spaces leave nothing to build a file name from, so this batch is listed but gives
        // no file.
        TSimBatch blank = Mk4ReadingsBatch(QStringLiteral("   "), 0x23, 1);
        // The gauge holds Deck 10 before Deck 9, which is also the plain text order since '1'
        // sorts before '9'. The list has to turn them round by comparing 9 with 10 as numbers.
        g.Batches = {Mk4ReadingsBatch(QStringLiteral("Deck 10"), 0x1C, 4), Mk4ReadingsBatch(QStringLiteral("Deck 9"), 0x20, 3),
                     escape, blank};
        return 0;
    });
    r.Attach();
    EXPECT_EQ(r.Panel.LabelStatusValue->text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(r.Panel.LabelConnectionValue->text(), QStringLiteral("RS232 COM7"));
    EXPECT_EQ(r.Panel.LabelGaugeTypeValue->text(), QStringLiteral("Vostrel Aspen/4"));
    EXPECT_TRUE(r.Panel.HasBatchesPage);
    EXPECT_EQ(r.Host.Images[1], 10);

    r.Panel.ConnectGauge(GaugeMode::Download, true);
    // ConnectGauge returns before the connection stands; the result reaches the panel later as an
    // event. With no events processed in between, the connecting state can be checked without a
    // race.
    EXPECT_EQ(r.Panel.ConnectionStatus(), 0);
    EXPECT_EQ(r.Panel.LabelStatusValue->text(), QStringLiteral("Connnecting"));
    EXPECT_TRUE(r.Panel.AnimateBitmapSearch->isVisibleTo(&r.Panel));
    ASSERT_TRUE(r.Connected()) << r.Panel.LabelStatusValue->text().toStdString();
    EXPECT_EQ(r.Host.Images[1], 9) << "RS-232, connected";
    EXPECT_FALSE(r.Panel.AnimateBitmapSearch->isVisibleTo(&r.Panel));
    ASSERT_TRUE(r.Listed(4));
    // The blank name is shown as an empty text and comes first.
    EXPECT_EQ(Rows(r.Panel), QStringList({"|1", "../Escape|2", "Deck 9|3", "Deck 10|4"})) << "natural order";
    EXPECT_EQ(r.Panel.ListViewGauge->selectedItems().size(), 4) << "every row picked";
    EXPECT_TRUE(r.Panel.ActionDownload->isEnabled());

    const QString site = r.World.Data + QStringLiteral("Site/");
    // Four rows are selected but only three files are awaited, because the nameless batch is
    // skipped.
    ASSERT_TRUE(r.Download(site, 3)) << FilesIn(site).join(',').toStdString();
    EXPECT_EQ(FilesIn(site), QStringList({"Deck 10.tsb", "Deck 9.tsb", "Escape.tsb"}));
    EXPECT_FALSE(QFileInfo::exists(r.World.Data + QStringLiteral("Escape.tsb"))) << "nothing outside the folder";
    EXPECT_TRUE(r.World.Env.Prompts->Messages.join('\n').contains(QStringLiteral("has no name that can be used")))
        << "the blank name was skipped with a word";
    auto deck = LoadBatchFile(site + QStringLiteral("Deck 10.tsb"));
    ASSERT_TRUE(deck);
    const TBatchItem *b = deck->FirstBatch();
    ASSERT_EQ(b->Rows, 4);
    // The file holds the gauge's numbers divided by 1000: reading 0 is 100 / 1000 = 0.100 and
    // reading 3 is 103 / 1000 = 0.103.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b->GetReading(i), (100 + i) / 1000.0, 1e-9) << "the simulator's readings";
    EXPECT_EQ(b->GaugeTypeID, QStringLiteral("VOSTREL_ASPEN_MK4"));
    ASSERT_EQ(b->Tags.Count(), 1);
    EXPECT_EQ(b->Tags.GetItem(0)->Tag, QStringLiteral("Job"));
    EXPECT_GT(r.Host.PleaseWaitShows, 0);
    EXPECT_FALSE(r.Host.PleaseWaitOn) << "hidden after the files were written";

    // Again: the replace question in list order; No keeps that file, Yes to
    // All replaces the later ones without asking.
    QFile::resize(site + QStringLiteral("Deck 10.tsb"), 10);
    // The cut to 10 bytes marks each old file. A file that was kept still has 10 bytes afterwards,
    // while one written anew is longer.
    QFile::resize(site + QStringLiteral("Deck 9.tsb"), 10);
    QFile::resize(site + QStringLiteral("Escape.tsb"), 10);
    r.World.Env.Prompts->Messages.clear();
    // Two answers for three existing files: No goes to the first question, Yes to All to the
    // second, and the third file must be replaced with no question left to answer.
    r.World.Env.Prompts->Answers = {QMessageBox::No, QMessageBox::YesToAll};
    r.Panel.ListViewGauge->selectAll();
    // Left selected, this row would add its own message about the missing name, and the wait for
    // two messages could end before the second replace question.
    r.Panel.ListViewGauge->topLevelItem(0)->setSelected(false); // the nameless batch
    r.Panel.DownloadSelectedBatches(site);
    ASSERT_TRUE(r.Until([&] { return r.World.Env.Prompts->Messages.size() >= 2 && !r.Host.PleaseWaitOn; }));
    const QString replace = QStringLiteral("The folder already contains a file named '");
    QStringList asked;
    for (const QString &m : r.World.Env.Prompts->Messages)
        if (m.startsWith(replace)) {
            // Takes the text between the opening quote, which ends the prefix, and the next quote:
            // "Deck 9.tsb'" and what follows becomes "Deck 9.tsb".
            asked << m.mid(replace.size()).section(u'\'', 0, 0);
            EXPECT_TRUE(m.endsWith(QStringLiteral("'\r\n\r\nWould you like to replace the existing file?")));
        }
    ASSERT_EQ(asked.size(), 2) << "Yes to All asks no more";
    // The name comes from the question itself and not from a fixed order, so the check follows
    // whichever file was asked about first.
    EXPECT_EQ(QFileInfo(site + asked[0]).size(), 10) << "No kept " << asked[0].toStdString();
    for (const QString &name : {QStringLiteral("Deck 10.tsb"), QStringLiteral("Deck 9.tsb"), QStringLiteral("Escape.tsb")})
        if (name != asked[0])
            EXPECT_GT(QFileInfo(site + name).size(), 10) << name.toStdString() << " replaced";

    // With true the call returns only when the thread is gone: Thread() is checked right after it,
    // with no events processed in between.
    EndsWithin(Patience, "disconnect at once", [&] { r.Panel.DisconnectGauge(true); });
    EXPECT_EQ(r.Panel.Thread(), nullptr);
    EXPECT_EQ(r.Panel.ConnectionStatus(), 3);
    EXPECT_EQ(r.Host.Images[1], 10);
    EXPECT_EQ(r.Panel.ListViewGauge->topLevelItemCount(), 0);
    // A free port shows that the thread has really let go of the device, beyond the panel having
    // dropped its pointer.
    EXPECT_TRUE(GaugeThreadTest::PortFree(7));
}

// Cancel in the replace question writes neither that file nor any later one.
TEST(GaugePanel, CancelInTheReplaceQuestionStopsTheWriting)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
    r.World.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen"));
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    sim.Locked([](TSimPacketGauge &g) {
        g.Batches = {Mk4ReadingsBatch(QStringLiteral("A"), 0x1C, 1), Mk4ReadingsBatch(QStringLiteral("B"), 0x20, 1),
                     Mk4ReadingsBatch(QStringLiteral("C"), 0x21, 1)};
        return 0;
    });
    const QString site = r.World.Data + QStringLiteral("Site/");
    // Opening a file for writing does not create its folder, so the folder has to exist before
    // B.tsb can be made.
    QDir().mkpath(site);
    // An empty B.tsb makes the second of three batches the only conflict: A is written without a
    // question, B asks, and C comes after the Cancel. The temporary QFile closes the file at the
    // end of the statement.
    QFile(site + QStringLiteral("B.tsb")).open(QIODevice::WriteOnly);
    r.Attach();
    r.Panel.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(r.Listed(3));
    r.World.Env.Prompts->Answers = {QMessageBox::Cancel};
    r.Panel.DownloadSelectedBatches(site);
    ASSERT_TRUE(r.Until([&] { return !r.World.Env.Prompts->Messages.isEmpty() && !r.Host.PleaseWaitOn; }));
    ASSERT_TRUE(r.Until([&] { return FilesIn(site).contains(QStringLiteral("A.tsb")); }));
    // One more round of events gives a wrongly continued write the chance to show up as C.tsb
    // before the folder is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(FilesIn(site), QStringList({"A.tsb", "B.tsb"}));
    // Still zero bytes, so the existing file was not even opened for a rewrite.
    EXPECT_EQ(QFileInfo(site + QStringLiteral("B.tsb")).size(), 0);
}

// With "CanModTags" on, the tags dialog comes first; Cancel starts no download.
TEST(GaugePanel, InitialTagsAreAskedWhenTheSettingSaysSo)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
    r.World.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen"));
    BatchTagList().Add(QStringLiteral("Site"), QStringLiteral("Harbour"));
    Settings().GetSetting(QStringLiteral("CanModTags"))->SetAsBoolean(true);
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    sim.Locked([](TSimPacketGauge &g) {
        g.Batches = {Mk4ReadingsBatch(QStringLiteral("Hull"), 0x1C, 2)};
        return 0;
    });
    r.Attach();
    r.Panel.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(r.Listed(1));
    const QString site = r.World.Data;
    // Answers the tags dialog with Cancel. The download has to stop there, which shows in the
    // please-wait window never having been asked for.
    r.World.Env.Prompts->ModalResults = {QDialog::Rejected};
    r.Panel.DownloadSelectedBatches(site);
    EXPECT_EQ(r.World.Env.Prompts->Dialogs, QStringList{QStringLiteral("FormDownloadTags")});
    EXPECT_EQ(r.Host.PleaseWaitShows, 0) << "no download started";

    // Stands in for the user working in the dialog: it changes the tags before the dialog closes.
    // The ASSERT inside leaves only this callback, not the test.
    r.World.Env.Prompts->OnShowModal = [](QDialog &dialog) {
        auto *tags = dynamic_cast<TFormDownloadTags *>(&dialog);
        ASSERT_TRUE(tags);
        // Item 0 is "Site" from the global list. Its value goes from Harbour to Dock 4 in the
        // dialog and in the file, while the global list has to keep Harbour, so the dialog must
        // work on its own copy.
        tags->Tags.GetItem(0)->Value = QStringLiteral("Dock 4");
        tags->Tags.Add(QStringLiteral("Coat"), QStringLiteral("2"));
    };
    ASSERT_TRUE(r.Download(site, 1));
    auto hull = LoadBatchFile(site + QStringLiteral("Hull.tsb"));
    ASSERT_TRUE(hull);
    ASSERT_EQ(hull->FirstBatch()->Tags.Count(), 2);
    EXPECT_EQ(hull->FirstBatch()->Tags.GetItem(0)->Value, QStringLiteral("Dock 4"));
    EXPECT_EQ(hull->FirstBatch()->Tags.GetItem(1)->Tag, QStringLiteral("Coat"));
    EXPECT_EQ(BatchTagList().GetItem(0)->Value, QStringLiteral("Harbour")) << "the global list is unchanged";
    Settings().GetSetting(QStringLiteral("CanModTags"))->SetAsBoolean(false);
}

// Live readings of a packet gauge reach the linked file; stopping from
// live readings ends at once.
TEST(GaugePanel, PacketGaugeLiveReadingsReachTheLinkedFile)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
    // The saver has to run before readings arrive, and StopSaver has to come before the file is
    // read back, so that no write is still under way during the check.
    r.World.StartSaver();
    r.World.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen"));
    TBatchItem linked;
    linked.Name = QStringLiteral("Live");
    // The linked file is saved with no rows, so every row found at the end came from the live
    // readings.
    linked.SaveToFile(r.World.Data + QStringLiteral("Live.tsb"));
    // The link holds a name relative to World.Data, not a full path.
    r.World.EditGauge(1, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Live.tsb"); });
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    r.Attach();
    r.Panel.PaneHidden(); // live readings while the panel is not docked
    r.Panel.ConnectGauge(GaugeMode::Live, false);
    ASSERT_TRUE(r.Connected());
    for (int i = 1; i <= 3; ++i)
        sim.Locked([&](TSimPacketGauge &g) {
            // The number is right-aligned to eight characters, so the first line is "     100 um
            // P1" and the third carries 300.
            g.SendLiveLine(QStringLiteral("%1 um   P1").arg(100 * i, 8).toLatin1());
            return 0;
        });
    // Three acknowledgements mean that the thread took in every line, not only the last one.
    ASSERT_TRUE(r.Until([&] { return sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; }) >= 3; }));
    // The last line, 300 um, becomes 0.3. The limit of 0.29 leaves room for rounding and still
    // rules out the second reading, 0.2.
    ASSERT_TRUE(r.Until([&] { return r.Panel.Thread()->GetLiveReading().Value > 0.29; }));
    EndsWithin(Patience, "disconnect during live readings", [&] { r.Panel.DisconnectGauge(true); });
    r.World.StopSaver();
    TBatchItem file;
    file.LoadFromFile(r.World.Data + QStringLiteral("Live.tsb"));
    ASSERT_EQ(file.Rows, 3);
    EXPECT_NEAR(file.GetReading(2), 0.3, 1e-9);
}

// Stopping during a download, from the Cancel of the please-wait window and
// by freeing the panel inside one of its thread's own events: nothing hangs,
// no file is half written.
TEST(GaugePanel, DisconnectDuringADownloadEndsWithoutAHang)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "Cancel of the please-wait window" : "panel freed inside its thread's event");
        TGaugeWorld world;
        TPanelHost host(world.Data);
        // Held by pointer and not in a TPanelRun, so that a step of the test can free it at a
        // chosen moment. It is declared after the world and the host, so an early return still
        // destroys it before them.
        auto panel = std::make_unique<TFormGaugeComms>();
        panel->GaugeID = 1;
        panel->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        world.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen"));
        TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
        sim.Locked([](TSimPacketGauge &g) {
            // 400 readings make the download long enough to be interrupted.
            g.Batches = {Mk4ReadingsBatch(QStringLiteral("Long"), 0x1C, 400, 2)};
            return 0;
        });
        panel->SetHost(&host);
        panel->ConnectGauge(GaugeMode::Download, true);
        ASSERT_TRUE(ProcessEventsUntil([&] { return panel->ListViewGauge->topLevelItemCount() == 1; }, Patience));
        // Set only after the batch is listed, so connecting and listing stay quick and just the
        // download is slowed by 20 ms for each reply.
        sim.Locked([](TSimPacketGauge &g) { return g.ReplyDelayMs = 20; }); // a slow download
        const QString site = world.Data;
        panel->DownloadSelectedBatches(site);
        // Several progress steps prove that the download is under way when it is interrupted;
        // stopping earlier would test a different state.
        ASSERT_TRUE(ProcessEventsUntil([&] { return host.Progress.size() > 3; }, Patience)) << "the download runs";
        if (variant == 0) {
            // The panel supplies this callback while the please-wait window is up, so it has to be
            // set before it is called.
            ASSERT_TRUE(host.Cancel);
            EndsWithin(Patience, "Cancel during a download", [&] { host.Cancel(); });
            EXPECT_EQ(panel->Thread(), nullptr);
            EXPECT_FALSE(host.PleaseWaitOn);
        } else {
            // The next status event frees the panel from inside the event.
            host.OnProgress = [&panel] { panel.reset(); };
            // The panel is destroyed while a call from its own event handling is still on the
            // stack. When OnProgress returns, control goes back into that code, which must not
            // touch the panel's members any more.
            EndsWithin(Patience, "freeing the panel inside its thread's event",
                       [&] { ASSERT_TRUE(ProcessEventsUntil([&] { return !panel; }, Patience)); });
        }
        // Polled and not checked once, because the thread may still be closing the port after the
        // panel is gone.
        EXPECT_TRUE(ProcessEventsUntil([] { return GaugeThreadTest::PortFree(7); }, Patience)) << "the thread ended";
        EXPECT_TRUE(FilesIn(site).isEmpty()) << FilesIn(site).join(',').toStdString();
        // In the first variant this is where the panel is freed, with its thread already stopped.
        // In the second the pointer is empty and nothing happens.
        EndsWithin(Patience, "freeing the panel", [&] { panel.reset(); });
    }
}

// A print-out gauge: it prints, the panel lists and saves; in live mode a
// reading line becomes a row of the linked file.
TEST(GaugePanel, PrintOutGaugeListsSavesAndSendsLiveReadings)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_MAPLE"));
    r.World.StartSaver();
    // 2400 is the speed registered for the gauge. Live mode uses it, while the download below
    // waits for the port to be at 4800.
    r.World.AddGauge(1, GaugeLink::RS232, 9, QStringLiteral("VOSTREL_MAPLE"), QStringLiteral("Maple"), 2400);
    TSimPrintGauge sim(9);
    r.Attach();
    EXPECT_EQ(r.Panel.LabelInstructions->text().left(16), QStringLiteral("Press [PRINT] th"));
    r.Panel.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(r.Connected());
    EXPECT_TRUE(r.Panel.PanelInstructions->isVisibleTo(&r.Panel)) << "instructions while connected";
    // Being connected is not enough: text printed before the port has switched to 4800 would be
    // read at the wrong speed and arrive garbled.
    ASSERT_TRUE(sim.WaitHostBaud(4800));
    // One batch named 12F with the readings 40 and 41, the second cancelled by the question mark.
    // The list shows a count of 1, since the cancelled reading is left out, but the file keeps
    // both rows and flags the second. 40 becomes 0.040.
    sim.Print("(M12F:25L75H40,41?)", 4800);
    ASSERT_TRUE(r.Listed(1));
    EXPECT_GT(r.Host.PleaseWaitShows, 0) << "data incoming showed the please-wait window";
    EXPECT_EQ(Rows(r.Panel), QStringList{"12F|1"});
    ASSERT_TRUE(r.Download(r.World.Data, 1));
    auto printed = LoadBatchFile(r.World.Data + QStringLiteral("12F.tsb"));
    ASSERT_TRUE(printed);
    ASSERT_EQ(printed->FirstBatch()->Rows, 2);
    EXPECT_NEAR(printed->FirstBatch()->GetReading(0), 0.040, 1e-9);
    EXPECT_TRUE(printed->FirstBatch()->GetReadingType(1).Contains(rtCancelled));
    EXPECT_EQ(printed->FirstBatch()->GaugeTypeID, QStringLiteral("VOSTREL_MAPLE"));

    // Made only now, because Live.tsb in this folder would have met the download's wait for one
    // file too early.
    TBatchItem linked;
    linked.Name = QStringLiteral("Live");
    linked.SaveToFile(r.World.Data + QStringLiteral("Live.tsb"));
    r.World.EditGauge(1, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Live.tsb"); });
    r.Panel.PaneHidden();
    // The download connection is still open here, so this call also has to change a connected
    // panel over to live mode.
    r.Panel.ConnectGauge(GaugeMode::Live, true);
    ASSERT_TRUE(r.Connected());
    ASSERT_TRUE(sim.WaitHostBaud(2400));
    sim.Print(SimPrint::MapleLiveLine("52", "um"), 2400);
    // Thread() is tested first because it can be null. A non-zero Tick marks that a reading has
    // arrived.
    ASSERT_TRUE(r.Until([&] { return r.Panel.Thread() && r.Panel.Thread()->GetLiveReading().Tick != 0; }));
    EndsWithin(Patience, "disconnect during live readings", [&] { r.Panel.DisconnectGauge(true); });
    r.World.StopSaver();
    TBatchItem file;
    file.LoadFromFile(r.World.Data + QStringLiteral("Live.tsb"));
    ASSERT_EQ(file.Rows, 1);
    EXPECT_NEAR(file.GetReading(0), 0.052, 1e-9);
}

namespace GaugePanelTest {

// The simulated Rowan mk2 as "COM9"; its replies end on a silence measured
// only while the gauge is idle, so a slow simulated gauge ends no reply early.
struct TPtyRowanMK2 : TSimRowanMK2Pty
{
    // Has to be created before the panel connects, since it shortens the reply timings and calls
    // Register only after they are set.
    explicit TPtyRowanMK2(TGaugeWorld &world) : TSimRowanMK2Pty(9)
    {
        world.Timings.RowanMK2.SilenceMs = 40;
        world.Timings.RowanMK2.SilenceClock = &TSimIdleClock::Now;
        world.Register();
        // The idle clock now depends on this simulator. The destructor clears it before the base
        // class is destroyed, so the clock never refers to a simulator that is gone.
        TSimIdleClock::Install(this);
    }
    ~TPtyRowanMK2() { TSimIdleClock::Install(nullptr); }
};

} // namespace GaugePanelTest

// A command gauge: the logged batches listed by name; one picked batch
// becomes one file of its five climate batches.
TEST(GaugePanel, CommandGaugeDownloadsALoggedBatch)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ROWANMK2"));
    r.World.AddGauge(1, GaugeLink::RS232, 9, QStringLiteral("VOSTREL_ROWANMK2"), QStringLiteral("Rowan 2"), 57600);
    TPtyRowanMK2 sim(r.World);
    sim.Locked([](TSimRowanMK2 &g) {
        // The slot index plus one gives the listed name: slot 0 becomes "Batch 1" and slot 3
        // "Batch 4". The slots left alone do not appear in the list.
        g.Batches[0] = {true, 2, false, "", TSimRowanMK2::FormA({{"03/04/09 10:15:00", 50, 20, 15, 9.5, 5},
                                                                  {"03/04/09 10:16:00", 51, 21, 16, 9.6, 5}})};
        g.Batches[3] = {true, 3, true, "",
                        TSimRowanMK2::FormB("05/06/10 08:00:00", 1, {{50, 20, 15}, {60, 21, 16}, {70, 22, 17}})};
        return 0;
    });
    r.Attach();
    r.Panel.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(r.Listed(2));
    EXPECT_EQ(Rows(r.Panel), QStringList({"Batch 1|2", "Batch 4|3"}));
    // A new list has all rows selected, so the selection is emptied before the one wanted row,
    // "Batch 4", is picked.
    r.Panel.ListViewGauge->clearSelection();
    r.Panel.ListViewGauge->topLevelItem(1)->setSelected(true);
    ASSERT_TRUE(r.Download(r.World.Data, 1));
    EXPECT_EQ(FilesIn(r.World.Data), QStringList{"Batch 4.tsd"}) << "five batches of one name: one file";
    auto file = LoadBatchFile(r.World.Data + QStringLiteral("Batch 4.tsd"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Batches->Count(), 5);
    const TBatchItem *ta = file->Batches->GetItem(1);
    EXPECT_EQ(ta->Description, QStringLiteral("Ta"));
    ASSERT_EQ(ta->Rows, 3);
    // Each triple is spread over the batches, one value to each. Batch 1 takes the second value,
    // so its row 2 is 22 from {70, 22, 17}; batch 0 takes the first, so its row 1 is 60 from {60,
    // 21, 16}.
    EXPECT_NEAR(ta->GetReading(2), 22, 1e-9);
    EXPECT_NEAR(file->Batches->GetItem(0)->GetReading(1), 60, 1e-9);
}

// The handheld: its files listed, a climate batch saved as ".tse", a
// coating batch as ".tsb".
TEST(GaugePanel, HandheldBatchesAreListedAndSaved)
{
    using namespace MobileFileWriter;
    TPanelRun r(1, QStringLiteral("VOSTREL_MOBILE"));
    r.World.AddGauge(1, GaugeLink::Handheld, 0, QStringLiteral("VOSTREL_MOBILE"), QStringLiteral("Tessaly Mobile"));
    auto handheld = std::make_shared<TSimHandheld>(r.World.Env.Path(QStringLiteral("handheld")));
    // The simulated handheld has to be in place before ConnectGauge, as the connection reaches its
    // files through this library.
    SetRapiLibrary(handheld);
    TRow climate;
    // All seven values are used in a climate batch, and the saved file has one batch for each. The
    // coating rows below fill only the first value.
    climate.Values = {50, 20, 15, 9, 6, 21, 17};
    TRow coating;
    coating.Values = {0.12, 0, 0, 0, 0, 0, 0};
    handheld->PutFile(QStringLiteral("\\My Documents\\My Coatings\\Deck 1.tsm"), Version3(0, {coating, coating}));
    handheld->PutFile(QStringLiteral("\\My Documents\\My Coatings\\Tank.tsm"), Version3(2, {climate}));
    r.Attach();
    EXPECT_EQ(r.Panel.LabelConnectionValue->text(), QStringLiteral("ActiveSync"));
    r.Panel.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(r.Listed(2));
    EXPECT_EQ(r.Host.Images[1], 13) << "handheld, connected";
    ASSERT_TRUE(r.Download(r.World.Data, 2));
    EXPECT_EQ(FilesIn(r.World.Data), QStringList({"Deck 1.tsb", "Tank.tse"}));
    auto tank = LoadBatchFile(r.World.Data + QStringLiteral("Tank.tse"));
    ASSERT_TRUE(tank);
    EXPECT_EQ(tank->Batches->Count(), 7);
    EXPECT_NEAR(tank->Batches->GetItem(0)->GetReading(0), 50, 1e-9);
    // Done here and not left to the destructor, so that the thread has ended before the library is
    // taken away in the next step.
    EndsWithin(Patience, "disconnect", [&] { r.Panel.DisconnectGauge(true); });
    SetRapiLibrary(nullptr);
}

// The Rowan mk3 logs into its linked climate file at the gauge's interval
// while connected for live readings.
TEST(GaugePanel, LoggingRowanMK3WritesSamplesAtTheInterval)
{
    TPanelRun r(1, QString::fromLatin1(GaugeTypeIdHolly));
    r.World.StartSaver();
    r.World.AddGauge(1, GaugeLink::RS232, 7, QString::fromLatin1(GaugeTypeIdHolly), QStringLiteral("Rowan 3"), 115200);
    TBatchItem entry;
    entry.Name = QStringLiteral("Hold");
    // The linked file is built from the channel layout of the thread class itself, so it has the
    // batches that logging will write to.
    std::unique_ptr<TBatchList> channels = TThreadGaugeRowanMK3::MakeChannelBatches(entry);
    // Emptied so that the rows counted at the end can only be logged samples.
    for (int i = 0; i < channels->Count(); ++i)
        channels->GetItem(i)->SetRowCount(0);
    const QString path = r.World.Data + QStringLiteral("Hold.tse");
    channels->SaveToFile(path, false);
    r.World.EditGauge(1, [](TGaugeItem &g) {
        g.BatchFileName = QStringLiteral("Hold.tse");
        g.LoggingEnabled = true;
        g.Interval = 1;
        g.IntervalType = 0; // seconds
    });
    TPtyGauge sim(TSimPacketModel::RowanMK3, 7);
    sim.Locked([](TSimPacketGauge &g) {
        // The first value grows with the request number: request 1 sends 100, which is read as 1.
        // A first logged reading of 1 therefore proves that the first sample was not lost.
        g.LiveValuesOf = [](int n) {
            return TSimPacketGauge::ClimateValues({n * 100, 1500, 2000, 900, 600, 2100, 1700});
        };
        return 0;
    });
    r.Attach();
    r.Panel.PaneHidden();
    r.Panel.ConnectGauge(GaugeMode::Live, false);
    ASSERT_TRUE(r.Connected());
    EXPECT_EQ(r.Panel.Thread()->GetLoggingInterval(), 1000u) << "one second, from the gauge's settings";
    // Three requests guarantee only two finished samples, because the third may still be
    // unanswered at the disconnect. The check below therefore asks for at least two rows.
    ASSERT_TRUE(r.Until([&] { return sim.Locked([](TSimPacketGauge &g) { return g.LiveRequests; }) >= 3; }));
    EndsWithin(Patience, "disconnect while logging", [&] { r.Panel.DisconnectGauge(true); });
    r.World.StopSaver();
    TBatchList logged;
    logged.LoadFromFile(path);
    ASSERT_EQ(logged.Count(), 8);
    EXPECT_GE(logged.GetItem(0)->Rows, 2);
    EXPECT_NEAR(logged.GetItem(0)->GetReading(0), 1, 1e-9) << "RH of the first sample";
}

// A failed connection holds the next ones off for 30 s (not for USB
// gauges); errors of a silent connection are only counted.
TEST(GaugePanel, FailedConnectionHoldsTheNextOneOff)
{
    // Static, so the clock function below can read it without capturing anything.
    static std::atomic<std::uint32_t> now{100000};
    // The real clock comes back only after the inner block has ended, so the panel lives its whole
    // life on the simulated one.
    const TTickCountSource previous = SetTickCountSource([] { return now.load(); });
    {
        TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
        r.World.AddGauge(1, GaugeLink::RS232, 42, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Nowhere"));
        r.Attach();
        r.Panel.ConnectGauge(GaugeMode::Live, false); // COM42 leads nowhere
        // Waits for both the count and the end of the thread, since the next ConnectGauge must
        // start from a panel with no thread.
        ASSERT_TRUE(r.Until([&] { return r.Panel.FailureCount == 1 && !r.Panel.Thread(); }));
        EXPECT_TRUE(r.World.Env.Prompts->Messages.isEmpty()) << "a silent connection shows no error";
        EXPECT_EQ(r.Panel.ConnectionStatus(), 3);
        // The failure happened at tick 100000. At 129999 only 29999 ms have passed and the panel
        // refuses; the one tick added later makes it 30000 and the connection is tried.
        now += 29999;
        r.Panel.ConnectGauge(GaugeMode::Live, true);
        EXPECT_EQ(r.Panel.Thread(), nullptr) << "held off";
        now += 1;
        // The second argument decides whether errors are shown: this attempt fails like the first,
        // but now exactly one message appears, headed by the gauge's description.
        r.Panel.ConnectGauge(GaugeMode::Download, true);
        ASSERT_NE(r.Panel.Thread(), nullptr) << "30 s later it connects";
        ASSERT_TRUE(r.Until([&] { return !r.Panel.Thread(); }));
        ASSERT_EQ(r.World.Env.Prompts->Messages.size(), 1);
        EXPECT_TRUE(r.World.Env.Prompts->Messages[0].startsWith(QStringLiteral("Nowhere :-  ")))
            << r.World.Env.Prompts->Messages[0].toStdString();
        // The window's Connect clears the count first.
        r.Panel.SetFailureCount(0);
        // The clock has not moved since the second failure, so only the cleared count can let this
        // attempt through.
        r.Panel.ConnectGauge(GaugeMode::Download, false);
        EXPECT_NE(r.Panel.Thread(), nullptr);
        EndsWithin(Patience, "disconnect", [&] { r.Panel.DisconnectGauge(true); });
        // A maker-USB gauge is never held off.
        r.World.EditGauge(1, [](TGaugeItem &g) { g.GaugeType = GaugeLink::USB; });
        // Sets up the hold-off by hand, with three failures at the current tick. An RS-232 gauge
        // would be refused here, so a thread shows that the link type made the difference.
        r.Panel.FailureCount = 3;
        r.Panel.LastFailureTick = now.load();
        r.Panel.ConnectGauge(GaugeMode::Live, false);
        EXPECT_NE(r.Panel.Thread(), nullptr);
    }
    SetTickCountSource(previous);
}

// Two RS-232 gauges on one port: the second asks; Cancel leaves it, No
// connects it anyway, Yes disconnects the first.
TEST(GaugePanel, ASharedComPortIsAskedAbout)
{
    TGaugeWorld world;
    TPanelHost host(world.Data);
    world.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("First"));
    world.AddGauge(2, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Second"));
    TPtyGauge sim(TSimPacketModel::AspenMK4, 7);
    // Declared after the world and the host, so both panels are destroyed first.
    TFormGaugeComms first, second;
    for (auto [panel, key] : {std::pair{&first, 1}, std::pair{&second, 2}}) {
        panel->GaugeID = key;
        panel->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        panel->SetHost(&host);
        // Ties each list entry to its panel. The links are cleared at the end of the test, before
        // the panels go, so the list is not left with pointers to destroyed panels.
        world.EditGauge(key, [panel](TGaugeItem &g) { g.CommsForm = panel; });
    }
    first.ConnectGauge(GaugeMode::Download, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return first.ConnectionStatus() == 1; }, Patience));
    world.Env.Prompts->Answers = {QMessageBox::Cancel};
    second.ConnectGauge(GaugeMode::Download, true);
    // value(0) gives an empty string when nothing was asked, so a missing question fails the
    // comparison and does not read past the end of the list.
    EXPECT_EQ(world.Env.Prompts->Messages.value(0),
              QStringLiteral("Other gauges are connected to this communications port.\r\n\r\nWould you like to "
                             "disconnect these gauges now?"));
    EXPECT_EQ(second.Thread(), nullptr);
    world.Env.Prompts->Answers = {QMessageBox::Yes};
    // The first gauge has to be off the port before the second opens it, so this one call covers
    // both a disconnect and a connect.
    EndsWithin(Patience, "connect after disconnecting the other", [&] { second.ConnectGauge(GaugeMode::Download, true); });
    EXPECT_EQ(first.Thread(), nullptr) << "the first was disconnected";
    EXPECT_NE(second.Thread(), nullptr);
    EndsWithin(Patience, "disconnect", [&] {
        second.DisconnectGauge(true);
        first.DisconnectGauge(true);
    });
    world.EditGauge(1, [](TGaugeItem &g) { g.CommsForm = nullptr; });
    world.EditGauge(2, [](TGaugeItem &g) { g.CommsForm = nullptr; });
}

// The settings page: the PIN masked and kept protected, the COM port
// renaming a gauge that still has its default name, baud and link.
TEST(GaugePanel, SettingsPageChangesTheRegisteredGauge)
{
    TPanelRun r(1, QStringLiteral("VOSTREL_ASPEN_MK4"));
    // A Bluetooth address has 48 bits, so the constant needs a 64-bit type. The same Address field
    // holds the COM port number for an RS-232 gauge.
    r.World.AddGauge(1, GaugeLink::BlueTooth, 0x0019A1000001ull, QStringLiteral("VOSTREL_ASPEN_MK4"),
                     QStringLiteral("Aspen BT"));
    r.Attach();
    EXPECT_EQ(r.Panel.LabelConnectionValue->text(), QString::fromUtf8("Bluetooth\u00AE"));
    // isHidden looks only at the widget's own flag. isVisible would also be false just because the
    // settings page is not the current tab.
    EXPECT_FALSE(r.Panel.PanelPinCode->isHidden());
    EXPECT_TRUE(r.Panel.PanelComPort->isHidden());
    EXPECT_EQ(r.Panel.EditPinCode->echoMode(), QLineEdit::Password);
    r.Panel.VostTabGaugeComms->SetTabIndex(1);
    // Sent as key presses so that the edit box reports a user's edit; setting the text from code
    // would not emit textEdited. Each key updates the gauge, and entering a PIN also switches on
    // Authenticate.
    QTest::keyClicks(r.Panel.EditPinCode, QStringLiteral("4321"));
    EXPECT_EQ(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.PinCode; }), QStringLiteral("4321"));
    EXPECT_TRUE(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.Authenticate; }));
    // The test asks for no save, so the gauge list must have been written in response to the
    // typing.
    QFile saved(r.World.Env.Path(QStringLiteral("gauges.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("4321")) << "the PIN is kept protected at rest";

    // RS-232: the port; a default name follows it, a name of the user's stays.
    ComPortTable().Map(3, QStringLiteral("/dev/null"));
    // Both device files exist on a Unix system, so two ports can be offered without hardware.
    // Nothing connects to them in this test.
    ComPortTable().Map(5, QStringLiteral("/dev/zero"));
    r.World.EditGauge(1, [](TGaugeItem &g) {
        g.GaugeType = GaugeLink::RS232;
        g.Address = 3;
        // Exactly the gauge type's label followed by the port, which is how the panel recognises a
        // name the user has not changed.
        g.Description = QStringLiteral("Vostrel Aspen/4 COM3");
    });
    // EditGauge changes only the list entry, so the panel has to be told to read it again before
    // its fields are checked.
    r.Panel.RefreshGaugeInfo();
    r.Panel.FillComPorts();
    EXPECT_TRUE(r.Panel.EditPinCode->text().isEmpty()) << "no PIN outside Bluetooth";
    EXPECT_EQ(ComPortNumber(r.Panel.ComboBoxComPort->currentText()), 3);
    // Searches by port number, so the test does not depend on how the entries are worded or
    // ordered. Choosing the entry triggers the change in the gauge.
    for (int i = 0; i < r.Panel.ComboBoxComPort->count(); ++i)
        if (ComPortNumber(r.Panel.ComboBoxComPort->itemText(i)) == 5)
            r.Panel.ComboBoxComPort->setCurrentIndex(i);
    EXPECT_EQ(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.Address; }), 5u);
    EXPECT_EQ(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.Description; }), QStringLiteral("Vostrel Aspen/4 COM5"));
    EXPECT_EQ(r.Host.Renamed, QStringList{QStringLiteral("1 Vostrel Aspen/4 COM5")});
    // No longer the default pattern, so the move back to port 3 must change the address and leave
    // the name alone.
    r.World.EditGauge(1, [](TGaugeItem &g) { g.Description = QStringLiteral("Blue one"); });
    for (int i = 0; i < r.Panel.ComboBoxComPort->count(); ++i)
        if (ComPortNumber(r.Panel.ComboBoxComPort->itemText(i)) == 3)
            r.Panel.ComboBoxComPort->setCurrentIndex(i);
    EXPECT_EQ(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.Address; }), 3u);
    EXPECT_EQ(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.Description; }), QStringLiteral("Blue one"));

    // The linked batch: shown, viewed, unlinked.
    r.World.EditGauge(1, [](TGaugeItem &g) {
        g.BatchFileName = QStringLiteral("Site/Live.tsb");
        g.LoggingEnabled = true;
    });
    r.Panel.RefreshGaugeInfo();
    EXPECT_FALSE(r.Panel.PanelLinkedBatch->isHidden());
    EXPECT_EQ(r.Panel.EditLinkedBatchName->text(), QStringLiteral("Site/Live.tsb"));
    r.Panel.ActionViewBatch->trigger();
    // The relative link is joined to the data folder. No such file exists here; only the path
    // handed to the host is checked.
    EXPECT_EQ(r.Host.ShownFiles, QStringList{r.World.Data + QStringLiteral("Site/Live.tsb")});
    r.Panel.ActionRemoveBatchLink->trigger();
    EXPECT_TRUE(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.BatchFileName; }).isEmpty());
    // Removing the link also turns logging off, as logged samples would have no file to go to.
    EXPECT_FALSE(r.World.ReadGauge(1, [](TGaugeItem &g) { return g.LoggingEnabled; }));
    EXPECT_TRUE(r.Panel.PanelLinkedBatch->isHidden());
}
