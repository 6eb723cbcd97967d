// The handheld link end to end: the detector and the download thread over
// the remote-API layer, with a folder standing in for the attached handheld.
#include "comms/handheld/UnitThreadGaugeMobile.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "core/pictures/UnitVostGraphic.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/common/MobileFileWriter.h"
#include "tests/sim/UnitSimHandheld.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace GaugeThreadTest;

namespace HandheldTest {

// Runs the detector and the download thread of the handheld link against a simulated handheld
// whose files lie in an ordinary folder. A test puts batch files there, starts the thread, waits
// with a time limit for its reports, and then compares them, in several tests together with the
// handheld's counts of connections opened and closed. THandheldWorld installs the simulated
// handheld as the remote-API library, and the detector and download helpers stop their thread
// before that library is withdrawn. Lists filled from a callback are read under a lock or after
// the log entry that announces them.
QByteArray HandheldJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The remote-API library is a setting outside this object, so two worlds alive at once would
// replace each other's handheld. A test keeps one at a time, and the size-limit test builds a
// fresh one in each round.
struct THandheldWorld
{
    THandheldWorld()
    {
        // The waits are set before Register and before a thread is made, because the detector is
        // handed its timings in its constructor.
        W.Timings.MobileDetect.StartDelayMs = 20;
        W.Timings.MobileDetect.DetectInitWaitMs = 300;
        W.Timings.MobileDetect.InitWaitStepMs = 10;
        W.Timings.MobileDetect.NoLibraryMs = 5;
        W.Timings.MobileDetect.InitFailedMs = 10;
        W.Timings.MobileDetect.FolderRetryMs = 30;
        W.Timings.MobileDetect.ProbeStepMs = 5;
        W.Timings.MobileThread.DownloadInitWaitMs = 300;
        W.Timings.MobileThread.IdleMs = 5;
        W.Register();
        Handheld = std::make_shared<TSimHandheld>(W.Dir.filePath("handheld"));
        SetRapiLibrary(Handheld);
    }
    // Runs before the members are destroyed, so the library is withdrawn while W and its folder
    // still exist. A thread that uses the handheld has to be stopped by then.
    ~THandheldWorld() { SetRapiLibrary(nullptr); }
    // Takes a plain file name: "a.tsm" becomes \My Documents\My Coatings\a.tsm on the handheld,
    // which is My Documents/My Coatings/a.tsm below Root() on disk. A test that puts nothing has a
    // handheld without that folder.
    void Put(const QString &name, const QByteArray &bytes)
    {
        Handheld->PutFile(QStringLiteral("\\My Documents\\My Coatings\\") + name, bytes);
    }

    TThreadWorld W;
    std::shared_ptr<TSimHandheld> Handheld;
};

// Records each connection change in order. Declare it after the world it is given: it keeps a
// reference to it and needs its main thread when it is destroyed.
struct THandheldDetector
{
    explicit THandheldDetector(THandheldWorld &h) : World(h), T(h.W.Timings.MobileDetect)
    {
        T.OnChange = [this] {
            std::lock_guard<std::mutex> g(Lock);
            Changes.append(T.Connected());
        };
    }
    // The thread is stopped explicitly because Lock and Changes are declared after T and so are
    // destroyed before it, while OnChange still uses both.
    ~THandheldDetector() { StopOnMain(World.W.Main, T); }
    QList<bool> Seen()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Changes;
    }
    THandheldWorld &World;
    TThreadMobileDetect T;
    std::mutex Lock;
    QList<bool> Changes;
};

} // namespace HandheldTest

using namespace HandheldTest;
using namespace MobileFileWriter;

// Attached before the start, detached, attached again: one change each
// time, and every connection started is ended.
TEST(HandheldDetect, ReportsEachAttachAndDetachOnce)
{
    THandheldWorld h;
    h.Put("a.tsm", Version1({Reading(1)}));
    {
        THandheldDetector d(h);
        d.T.Start();
        // The whole list is compared, so a change reported twice fails a later step: {true, true,
        // false} is never equal to {true, false}.
        ASSERT_TRUE(WaitUntil([&] { return d.Seen() == QList<bool>{true}; })) << d.Seen().size();
        h.Handheld->SetAttached(false);
        ASSERT_TRUE(WaitUntil([&] { return d.Seen() == QList<bool>{true, false}; }));
        h.Handheld->SetAttached(true);
        ASSERT_TRUE(WaitUntil([&] { return d.Seen() == QList<bool>{true, false, true}; }));
    }
    // Compared only after the inner block has destroyed the detector, since a running one may hold
    // a connection that is not ended yet.
    EXPECT_EQ(h.Handheld->Inits.load(), h.Handheld->Uninits.load());
    EXPECT_EQ(h.Handheld->OpenHandles(), 0);
}

// A handheld without "My Coatings" is never reported but looked at again;
// without the remote-API library nothing is reported either.
TEST(HandheldDetect, NoFolderOrNoLibraryIsNeverReported)
{
    THandheldWorld h;
    {
        THandheldDetector d(h);
        d.T.Start();
        // Waiting for three searches shows that the detector keeps looking, and gives it the
        // chance to report wrongly before the list is checked.
        ASSERT_TRUE(WaitUntil([&] { return h.Handheld->Finds.load() >= 3; }));
        EXPECT_TRUE(d.Seen().isEmpty());
    }
    SetRapiLibrary(nullptr);
    // The folder now exists, so only the missing library can explain that nothing is reported. The
    // test still holds the handheld itself, so its counter can be read.
    h.Put("a.tsm", Version1({Reading(1)}));
    const int inits = h.Handheld->Inits.load();
    THandheldDetector d(h);
    d.T.Start();
    // This wait has to run out for the test to pass, hence the short limit of 300.
    EXPECT_FALSE(WaitUntil([&] { return !d.Seen().isEmpty(); }, 300));
    EXPECT_EQ(h.Handheld->Inits.load(), inits);
}

namespace HandheldTest {

// A download thread on top of the world. As the base is built first and destroyed last, the
// handheld is installed before the thread is created and stays until it has stopped.
struct THandheldThreadRun : THandheldWorld
{
    THandheldThreadRun()
    {
        Key = W.AddGauge(GaugeLink::Handheld, 0, 0, QStringLiteral("VOSTREL_MOBILE"));
        W.EditGauge(Key, [](TGaugeItem &g) { g.GaugeUnits = buMils; });
        T = CreateGaugeThread(GaugeTypeList(), QStringLiteral("VOSTREL_MOBILE"), Key, GaugeMode::Download);
        Wire(*T, Log, &Errors);
        // Set after Wire, so this handler writes its own log entry. Seen is filled before the
        // entry is added: a test wakes on "BatchReadings" and then reads Seen without a lock.
        T->OnBatchReadings = [this] {
            std::lock_guard<TBatchList> lock(T->BatchList);
            Seen.Clear();
            Seen.Assign(&T->BatchList);
            Log.Add("BatchReadings");
        };
    }
    ~THandheldThreadRun()
    {
        if (T)
            StopOnMain(W.Main, *T);
    }
    // The lock is released on return, so the index holds only as long as the thread leaves the
    // list unchanged.
    int IndexOf(const QString &name)
    {
        std::lock_guard<TBatchList> lock(T->BatchList);
        return T->BatchList.IndexOfName(name);
    }
    std::int32_t Key = 0;
    TEventLog Log;
    QStringList Errors;
    TBatchList Seen;
    std::unique_ptr<TThreadGaugeComms> T;
};

} // namespace HandheldTest

TEST(ThreadGaugeMobile, ListsAndImportsBatchesWithPictures)
{
    THandheldThreadRun r;
    TRow climate;
    climate.Values = {50, 20, 15, 9, 6, 21, 17};
    TRow coating;
    coating.Values = {0.12, 0, 0, 0, 0, 0, 0};
    // The stated count of 1234 differs from the two rows on purpose: the list has to show 1234,
    // while the import has to deliver Rows as 2.
    r.Put("Deck 1.tsm", Version3(0, {coating, coating}, {}, {}, RealCount, 1234));
    r.Put("Deck 1.jpg", HandheldJpeg());
    r.Put("Tank.tsm", Version3(2, {climate}));
    r.Put("Tank.jpg", HandheldJpeg());
    r.Put("Old.tsm", Version1({Reading(0.2)}));
    r.Put("Short.tsm", "TS3");
    r.Put("notes.txt", "not a batch");
    // Names that are not plain file names are not listed.
    r.Handheld->SetExtraEntries({"..\\..\\evil.tsm", "...tsm", "a\x01" "b.tsm", "sub/x.tsm"});
    const QDateTime made(QDate(2009, 3, 4), QTime(10, 20, 31));
    const QDateTime written(QDate(2009, 3, 5), QTime(11, 0, 0));
    r.Handheld->SetFileTimes("Tank.tsm", made, written);
    r.T->Start();
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Errors.join(',').toStdString();
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        ASSERT_EQ(r.T->BatchList.Count(), 4);
        QStringList names;
        for (int i = 0; i < 4; ++i)
            names << r.T->BatchList[i]->Name;
        // The names have 3, 4, 5 and 6 characters and come in that order; plain alphabetical order
        // would put "Deck 1" first.
        EXPECT_EQ(names, QStringList({"Old", "Tank", "Short", "Deck 1"})); // by padded name
        EXPECT_EQ(r.T->BatchList[r.T->BatchList.IndexOfName("Deck 1")]->Readings, 1234);
        EXPECT_EQ(r.T->BatchList[r.T->BatchList.IndexOfName("Short")]->Readings, 0);
        r.T->BatchList[r.T->BatchList.IndexOfName("Deck 1")]->Tagged = true;
        r.T->BatchList[r.T->BatchList.IndexOfName("Tank")]->Tagged = true;
    }
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Errors.join(',').toStdString();
    // The two untagged batches stay as they are, "Deck 1" gives one batch, and the single row of
    // "Tank" with its seven values gives seven, ten in all.
    ASSERT_EQ(r.Seen.Count(), 2 + 1 + 7);
    const int deck = r.Seen.IndexOfName("Deck 1");
    const TBatchItem &d = *r.Seen[deck];
    EXPECT_TRUE(d.Tagged);
    EXPECT_EQ(d.BatchType, btCoating);
    EXPECT_EQ(d.BatchUnits, buMils); // the gauge's unit
    EXPECT_EQ(d.GaugeTypeID, "VOSTREL_MOBILE");
    ASSERT_EQ(d.Rows, 2);
    EXPECT_DOUBLE_EQ(d.GetReading(1), 0.12);
    EXPECT_TRUE(d.Picture->HasJpeg());
    const int tank = r.Seen.IndexOfName("Tank");
    // The seven batches follow one another, so counting on from the first one named "Tank" reaches
    // them all. Only the first carries the picture.
    for (int i = 0; i < 7; ++i) {
        const TBatchItem &b = *r.Seen[tank + i];
        EXPECT_EQ(b.Name, "Tank");
        EXPECT_TRUE(b.Tagged);
        EXPECT_EQ(b.Picture->HasJpeg(), i == 0) << i;
        EXPECT_DOUBLE_EQ(b.CreationDate, EncodeDateTime(2009, 3, 4, 10, 20, 30, 0)); // 2-second steps
        EXPECT_DOUBLE_EQ(b.UpdateDate, EncodeDateTime(2009, 3, 5, 11, 0, 0, 0));
        EXPECT_EQ(b.BatchUnits, i == 0 ? 0 : buCelsius);
    }
    EXPECT_FALSE(r.Seen[r.Seen.IndexOfName("Old")]->Tagged);
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        return r.T->BatchList.Count() == 4;
    })); // the list as listed
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
    // Stopped here already, because the counts below are final only once the thread has ended its
    // connection.
    StopOnMain(r.W.Main, *r.T);
    EXPECT_EQ(r.Handheld->Inits.load(), r.Handheld->Uninits.load());
    EXPECT_EQ(r.Handheld->OpenHandles(), 0);
    EXPECT_EQ(r.Log.Count("Disconnect"), 1);
}

// A picked file that went away meanwhile ends the connection with
// "Communications Error".
TEST(ThreadGaugeMobile, AFileThatCannotBeOpenedEndsTheConnection)
{
    THandheldThreadRun r;
    r.Put("Gone.tsm", Version1({Reading(1)}));
    r.T->Start();
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        ASSERT_EQ(r.T->BatchList.Count(), 1);
        r.T->BatchList[0]->Tagged = true;
    }
    // Removed after the listing but before the download, so the thread still has the batch tagged
    // and fails when it opens the file.
    QFile::remove(r.Handheld->Root() + "/My Documents/My Coatings/Gone.tsm");
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("Error"));
    EXPECT_EQ(r.Errors, QStringList{"Communications Error"});
    EXPECT_EQ(r.Log.Count("BatchReadings"), 0);
    EXPECT_TRUE(WaitUntil([&] { return r.Handheld->Inits.load() == r.Handheld->Uninits.load(); }));
}

// Without a handheld the list is asked again and again, quietly; once one
// is attached the list comes.
TEST(ThreadGaugeMobile, WaitsQuietlyForTheHandheld)
{
    THandheldThreadRun r;
    r.Handheld->SetAttached(false);
    r.Handheld->FailInit = true;
    r.Put("Later.tsm", Version1({Reading(1)}));
    r.T->Start();
    // Failed attempts count too, so three of them show that the thread goes on trying after a
    // failure.
    ASSERT_TRUE(WaitUntil([&] { return r.Handheld->Inits.load() >= 3; }));
    r.Handheld->FailInit = false;
    r.Handheld->SetAttached(true);
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    EXPECT_EQ(r.IndexOf("Later"), 0);
    EXPECT_TRUE(r.Errors.isEmpty());
}

// The link reads no handheld file beyond its size limit: one byte more ends
// the import with "Handheld file too large" before the rest is read, while a
// file of exactly the limit is read whole (and then judged by its content).
TEST(ThreadGaugeMobile, AFileAboveTheSizeLimitIsRefused)
{
    const qint64 limit = TCommsTimings().MobileThread.MaxFileBytes;
    const struct
    {
        qint64 Size;
        const char *Error;
    } cases[] = {
        {limit, "Unable to import"},
        {limit + 1, "Communications Error: (Handheld file too large)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Size);
        THandheldThreadRun r;
        // The empty Put creates the folder and the file, which resize then brings to the wanted
        // length without building that many bytes in memory.
        r.Put("Big.tsm", QByteArray());
        QFile big(r.Handheld->Root() + "/My Documents/My Coatings/Big.tsm");
        ASSERT_TRUE(big.resize(c.Size)); // sparse: zeros that take no disk
        r.T->Start();
        ASSERT_TRUE(r.Log.WaitFor("BatchList"));
        {
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            ASSERT_EQ(r.T->BatchList.Count(), 1);
            r.T->BatchList[0]->Tagged = true;
        }
        r.T->SetState(GaugeState::Download);
        // The longer limit leaves time for the case in which a file of the full permitted size is
        // read.
        ASSERT_TRUE(r.Log.WaitFor("Error", 1, 60000));
        EXPECT_EQ(r.Errors, QStringList{c.Error});
        EXPECT_EQ(r.Log.Count("BatchReadings"), 0);
    }
}
