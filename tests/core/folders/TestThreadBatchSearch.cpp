/*
 * Checks a thread that walks a folder tree and reports each matching file through OnFound, with
 * FileItem holding the hit. SetUp builds a tree in which the distinctive text of each field sits
 * in a file of its own, so the names that come back show which field was matched. Most cases go
 * through Search, which runs one search to its end while serving the main thread and returns paths
 * relative to Root. The others drive the thread themselves to stop it, let it free itself or make
 * its handler fail.
 */
#include "core/folders/UnitThreadBatchSearch.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "tests/core/FileListFixtures.h"
#include "tests/core/folders/FolderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ThreadBatchSearchTests {

using namespace FileListFixtures;
using namespace FolderTestSupport;
namespace C = SearchCriteria;

// The first code whose name (upper case) is not part of code 0's name, so a
// search for it finds only the batch that carries it.
int DistinctCode(int count, const std::function<QString(int)> &name)
{
    // Starts at 1 because code 0 is the name compared against. Empty names are skipped, since an
    // empty text is contained in every name.
    for (int code = 1; code < count; ++code)
        if (!name(code).isEmpty() && !name(0).toUpper().contains(name(code).toUpper()))
            return code;
    // No code qualifies; SetUp then stops the test, as it asks for a code above 0.
    return -1;
}

// Builds the tree anew for each test in its own temporary folder, so a test may add or remove
// files without disturbing another.
class BatchSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        {
            TGaugeTypeList &types = GaugeTypeList();
            // Held over both Find and Add, so the type cannot be added by another user of the lock
            // in between. The block ends before any search starts, so the lock is free by then.
            std::lock_guard guard(types.LockObject());
            if (!types.Find(TypeId))
                types.Add(TypeId)->DisplayName = QStringLiteral("Sitewise Gauge");
        }
        BatchTypeCode = DistinctCode(BatchTypeCount, BatchTypeName);
        CalibrationCode = DistinctCode(CalibrationMethodCount, CalibrationMethodName);
        ASSERT_GT(BatchTypeCode, 0);
        ASSERT_GT(CalibrationCode, 0);

        // The tree every search below looks through.
        QDir().mkpath(Root + "sub/deeper");
        MakeMultiBatchFile(Root + "Site 3.tsd", {2, 3});
        // Matches by name only if case is ignored, and shows that a name search is not limited to
        // batch files.
        WriteText(Root + "OFFSITE.tsr", "<Report/>");
        // Holds the text inside but not in its name, so a name search for it must leave this file
        // out.
        WriteText(Root + "notes.txt", "site");
        Batch("Noted.tsb", [](TBatchItem &b) { b.Note = QStringLiteral("Visited site 4"); });
        Batch("Typed.tsb", [this](TBatchItem &b) { b.GaugeTypeID = TypeId; });
        Batch("Tagged.tsb", [](TBatchItem &b) { b.Tags.Add(QStringLiteral("Bridge"), QStringLiteral("North Pier")); });
        Batch("Serial.tsb", [](TBatchItem &b) { b.ProbeSerialNumber = QStringLiteral("PX-40017"); });
        Batch("Probe.tsb", [](TBatchItem &b) { b.ProbeType = QStringLiteral("Duplex probe"); });
        // Two side types, so that a search for "us & an" can match only across the joint of
        // "Ferrous & Anodised".
        Batch("Sides.tsb", [](TBatchItem &b) {
            b.SetProbeSideType(0, QStringLiteral("Ferrous"));
            b.SetProbeSideType(1, QStringLiteral("Anodised"));
        });
        Batch("Kind.tsb", [this](TBatchItem &b) { b.BatchType = static_cast<std::uint8_t>(BatchTypeCode); });
        // The count is searched for as "(17)", the form in which it follows the measure type's
        // name.
        Batch("Counted.tsb", [](TBatchItem &b) {
            b.MeasureType = 2;
            b.CountedAverageCount = 17;
        });
        Batch("Calibrated.tsb", [this](TBatchItem &b) {
            b.CalibrationMethod = static_cast<std::uint8_t>(CalibrationCode);
        });
        // Damaged: its note would match, but a file that does not load matches no header criterion.
        WriteText(Root + "Broken.tsb", "<?xml version=\"1.0\"?>\r\n<Batch><Note>Visited site 9</Note>");
        MakeSingleBatchFile(Root + "sub/Sub Site.tsb", 1);
        MakeSingleBatchFile(Root + "sub/deeper/Deep site.tsb", 1);
        // A link back to the top: never followed.
        ASSERT_EQ(::symlink(QFile::encodeName(Root).constData(), QFile::encodeName(Root + "sub/loop").constData()), 0);
    }
    void TearDown() override
    {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard guard(types.LockObject());
        // The gauge type list outlives the test, so the added type is taken out again. After a
        // delete the next item moves into the freed index, and stepping i back makes the loop look
        // at that index again.
        for (int i = 0; i < types.Count(); ++i)
            if (types.GetItem(i)->TypeId == TypeId)
                types.Delete(i--);
    }

    void Batch(const char *name, const std::function<void(TBatchItem &)> &fill)
    {
        TBatchItem b;
        // The common content goes in first, so that the field set by the caller is the one that
        // stays.
        FillBatch(b, 2);
        fill(b);
        b.SaveToFile(Root + QString::fromUtf8(name));
    }

    // Runs a search to its end; the paths reported, relative to Root, in order.
    QStringList Search(const QString &folder, std::uint16_t criteria, const QString &text)
    {
        QStringList hits;
        TThreadBatchSearch search(folder, criteria, text);
        // FileItem is read inside the handler, while it still holds this hit. Cutting off Root,
        // which ends in a slash, leaves a path such as "sub/Sub Site.tsb".
        search.OnFound = [&] { hits.append(search.FileItem->FileName.mid(Root.size())); };
        search.Start();
        // OnFound runs on the main thread, so this thread has to keep serving calls or the search
        // would wait at its first hit. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        EXPECT_TRUE(PumpUntil([&] { return search.Finished(); })) << "the search did not end";
        return hits;
    }
    // Puts lists in one order where the order of hits does not matter. Duplicates stay, so a file
    // reported twice still fails the comparison.
    static QStringList Sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // Must stay ahead of Root, whose initialiser calls Dir.path().
    QTemporaryDir Dir;
    QString Root = Dir.path() + "/Data/";
    const QString TypeId = QStringLiteral("TEST_SEARCH_SITEWISE");
    int BatchTypeCode = -1;
    int CalibrationCode = -1;
};

// Each search looks through the whole tree, so a case fails on an extra hit as well as on a
// missing one. Criteria are bits joined with |, and a file is a hit when one of them matches:
// Typed.tsb is found by its gauge type though its note does not match. "pier" stands only in a tag
// value, so asking for name and note finds nothing.
TEST_F(BatchSearch, EachCriterionFindsItsField)
{
    const struct
    {
        const char *What;
        std::uint16_t Criteria;
        QString Text;
        QStringList Expected;
    } cases[] = {
        {"name, any file type", C::FileName, "site", {"OFFSITE.tsr", "Site 3.tsd", "sub/Sub Site.tsb", "sub/deeper/Deep site.tsb"}},
        {"note", C::Note, "site", {"Noted.tsb"}},
        {"note or gauge type", C::Note | C::GaugeType, "sitewise", {"Typed.tsb"}},
        {"tag values", C::Tags, "north", {"Tagged.tsb"}},
        {"probe serial", C::ProbeSerial, "px-4", {"Serial.tsb"}},
        {"probe type", C::ProbeType, "DUPLEX", {"Probe.tsb"}},
        {"probe sub types joined", C::ProbeSubTypes, "us & an", {"Sides.tsb"}},
        {"batch type name", C::BatchType, BatchTypeName(BatchTypeCode), {"Kind.tsb"}},
        {"measure type with its count", C::MeasureType, "(17)", {"Counted.tsb"}},
        {"calibration method", C::CalibrationMethod, CalibrationMethodName(CalibrationCode), {"Calibrated.tsb"}},
        {"a field of a criterion not asked for", C::FileName | C::Note, "pier", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sorted(Search(Root, c.Criteria, c.Text)), Sorted(c.Expected)) << c.What;
}

// A file is passed over unread only when its bytes cannot hold the text:
// fields written escaped or in other characters, and letters in another
// case, are still found.
TEST_F(BatchSearch, WrittenFieldsAreFoundHoweverTheFileSpellsThem)
{
    const QString folder = Root + "sub/awkward/";
    QDir().mkpath(folder);
    // Unlike Batch, this sets a note and a tag in each file and writes to the awkward folder.
    const auto batch = [&](const char *name, const QString &note, const QString &tag) {
        TBatchItem b;
        FillBatch(b, 2);
        b.Note = note;
        b.Tags.Add(QStringLiteral("Site"), tag);
        b.SaveToFile(folder + QString::fromUtf8(name));
    };
    // The characters &, < and > have to be escaped in XML, so the bytes on disk differ from the
    // text searched for.
    batch("Escaped.tsb", QStringLiteral("Salt & pepper <coat>"), QStringLiteral("\"quoted\" & 'kept'"));
    // The sharp s becomes SS in upper case, so "strasse" matches only when both sides are folded.
    // "rich" is plain text that directly follows a letter outside ASCII.
    batch("Folded.tsb", QStringLiteral("Stra\u00dfe 5"), QStringLiteral("Z\u00fcrich"));
    // The tab stands right before "second", and "th pi" runs across the space in "north PIER".
    batch("Cased.tsb", QStringLiteral("DECK plates\tsecond coat"), QStringLiteral("north PIER"));
    const struct
    {
        const char *What;
        std::uint16_t Criteria;
        QString Text;
        QStringList Expected;
    } cases[] = {
        {"plain text in an escaped note", C::Note, "salt", {"Escaped.tsb"}},
        {"text with an escaped character", C::Note, "t & p", {"Escaped.tsb"}},
        {"text around an escaped character", C::Note, "pepper <", {"Escaped.tsb"}},
        {"a tag value in quotes", C::Tags, "\"QUOTED\"", {"Escaped.tsb"}},
        {"a letter that is two in upper case", C::Note, "strasse", {"Folded.tsb"}},
        {"plain text in a file with other characters", C::Tags, "rich", {"Folded.tsb"}},
        {"letters in another case", C::Note | C::Tags, "deck PLATES", {"Cased.tsb"}},
        {"beside a tab", C::Note, "SECOND", {"Cased.tsb"}},
        {"a tag value in another case", C::Tags | C::ProbeSerial, "th pi", {"Cased.tsb"}},
        {"nowhere", C::Note | C::Tags | C::ProbeType, "third coat", {}},
    };
    for (const auto &c : cases) {
        QStringList expected;
        for (const QString &name : c.Expected)
            expected << "sub/awkward/" + name;
        EXPECT_EQ(Sorted(Search(folder, c.Criteria, c.Text)), Sorted(expected)) << c.What;
    }
}

TEST_F(BatchSearch, EmptyTextReportsEveryFileOnceAndNoFolder)
{
    // An empty text is contained in every name, so all 15 files come back, Broken.tsb among them:
    // a name search does not need the file to load. The folders sub and deeper and the link loop
    // must not appear.
    const QStringList hits = Search(Root, C::FileName, QString());
    EXPECT_EQ(Sorted(hits),
              Sorted({"Site 3.tsd", "OFFSITE.tsr", "notes.txt", "Noted.tsb", "Typed.tsb", "Tagged.tsb", "Serial.tsb",
                      "Probe.tsb", "Sides.tsb", "Kind.tsb", "Counted.tsb", "Calibrated.tsb", "Broken.tsb",
                      "sub/Sub Site.tsb", "sub/deeper/Deep site.tsb"}))
        << "the link back to the top is not followed";
}

TEST_F(BatchSearch, HitsBelowComeBeforeHitsAbove)
{
    const QStringList hits = Search(Root, C::FileName, "site");
    // Must stop the test on failure, as the lines below index into the list. The two hits in the
    // top folder share a level, so their order is left open.
    ASSERT_EQ(hits.size(), 4);
    EXPECT_EQ(hits[0], "sub/deeper/Deep site.tsb");
    EXPECT_EQ(hits[1], "sub/Sub Site.tsb");
}

// The cache is used where it still matches the disk and never written.
TEST_F(BatchSearch, StaleCacheEntriesAreNotReportedNewFilesAre)
{
    const QString folder = Root + "sub/";
    {
        // Writes a cache that is right at this moment; the changes to the folder come after it.
        TFileList list;
        list.SetFolder(folder);
        list.Reconcile();
        list.SaveCache();
    }
    const QString cache = folder + FolderCacheName;
    const QByteArray cached = ReadText(cache);
    const QDateTime cachedTime = QFileInfo(cache).lastModified();
    ASSERT_TRUE(cached.contains("Sub Site.tsb"));
    // The cache now names a file that is gone and lacks one that exists, so a search trusting it
    // alone would be wrong in both directions.
    QFile::remove(folder + "Sub Site.tsb");
    MakeSingleBatchFile(folder + "New Site.tsb", 2);

    EXPECT_EQ(Sorted(Search(folder, C::FileName, "site")), Sorted({"sub/New Site.tsb", "sub/deeper/Deep site.tsb"}));
    EXPECT_EQ(ReadText(cache), cached);
    // Equal bytes alone would not show a rewrite with the same content; the time would.
    EXPECT_EQ(QFileInfo(cache).lastModified(), cachedTime);
    EXPECT_FALSE(QFileInfo::exists(Root + FolderCacheName)) << "no cache made where there was none";
}

TEST_F(BatchSearch, MissingFolderEndsQuietly)
{
    // Search itself checks that the thread finished, so the empty list comes from a search that
    // ended and not from one that hung.
    EXPECT_TRUE(Search(Root + "none/", C::FileName, QString()).isEmpty());
}

// A stop asked for during the search: folders not yet entered are left
// out, the folders in hand are still examined whole.
TEST_F(BatchSearch, StopTakesEffectAtTheNextFolder)
{
    // A tree beside Root, so the files made by SetUp do not mix with these.
    const QString top = Dir.path() + "/Stop/";
    QDir().mkpath(top + "a");
    QDir().mkpath(top + "b");
    for (const char *name : {"a/1.tsb", "a/2.tsb", "a/3.tsb", "b/1.tsb", "b/2.tsb", "top.tsb"})
        MakeSingleBatchFile(top + name, 1);
    {
        // Folders listed a before b, through the cache.
        TFileList list;
        // The order in which a file system lists folders is not fixed, and the expected hits
        // depend on a being entered before b.
        list.SetFolder(top);
        list.Reconcile();
        list.Sort(0, 1);
        list.SaveCache();
    }
    QStringList hits;
    TThreadBatchSearch search(top, C::FileName, QString());
    search.OnFound = [&] {
        hits.append(search.FileItem->FileName.mid(top.size()));
        // Asks for the stop at the first hit, which lies in a because folders below are searched
        // first. The other two files of a still follow, b is not entered, and top.tsb comes last
        // because its folder was already in hand: 4 of the 6 files.
        search.Terminate();
    };
    search.Start();
    ASSERT_TRUE(PumpUntil([&] { return search.Finished(); }));
    EXPECT_EQ(Sorted(hits), Sorted({"a/1.tsb", "a/2.tsb", "a/3.tsb", "top.tsb"}));
}

// The owner stops the search while OnFound waits for the main thread.
TEST_F(BatchSearch, StopWhileOnFoundWaitsForTheMainThread)
{
    // Holds calls posted to the main thread, so the search stays blocked in its first OnFound
    // until the wait below.
    THoldingInvoker mainThread;
    int found = 0;
    auto search = std::make_unique<TThreadBatchSearch>(Root, C::FileName, QString());
    search->OnFound = [&] { ++found; };
    search->Start();
    ASSERT_TRUE(mainThread.WaitForPost()) << "the search reported nothing";
    EXPECT_EQ(found, 0);
    search->Terminate();
    // Has to run the held call while it waits; the search's thread cannot end before its OnFound
    // returns.
    search->WaitFor();
    EXPECT_TRUE(search->Finished());
    // At least 1 and not exactly 1, because the folder in hand is still examined after the stop
    // and may give more hits.
    EXPECT_GE(found, 1);
}

// Tells when the self-freeing search has really been deleted (and joined).
struct TFreedSearch : TThreadBatchSearch
{
    using TThreadBatchSearch::TThreadBatchSearch;
    ~TFreedSearch() override { *Freed = true; }
    // Must be set before Start: the destructor writes through it without a check, and the bool it
    // points to has to outlive the search.
    bool *Freed = nullptr;
};

TEST_F(BatchSearch, SelfFreeingSearchReportsItsEnd)
{
    bool ended = false, freed = false;
    int found = 0;
    // Ownership is given up here because the search deletes itself. A unique_ptr that kept it
    // would delete it a second time.
    auto *search = std::make_unique<TFreedSearch>(Root, C::Note, "site").release();
    search->Freed = &freed;
    search->OnFound = [&] { ++found; };
    search->OnTerminate = [&](TVostThread *) { ended = true; };
    search->SetFreeOnTerminate(true);
    // Everything is set before this line. Once started, the search may free itself while the test
    // pumps, so the pointer is not used again.
    search->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    // Only the note in Noted.tsb matches; the one in Broken.tsb would, but that file does not
    // load.
    EXPECT_EQ(found, 1);
    // The free is posted to the main thread after OnTerminate; left pending,
    // the thread would never be joined.
    ASSERT_TRUE(PumpUntil([&] { return freed; })) << "the search did not free itself";
}

TEST_F(BatchSearch, FailureReachesOnErrorOrEndsSilently)
{
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "with OnError" : "without OnError");
        QString error;
        int errors = 0;
        TThreadBatchSearch search(Root, C::FileName, "site");
        // Four names in the tree contain "site", yet at most one error is counted below: the first
        // failure ends the search.
        search.OnFound = [] { throw Exception("result list full"); };
        if (withHandler)
            search.OnError = [&] {
                ++errors;
                // ErrorText is copied inside the handler, so the check after the end does not
                // depend on the search keeping it.
                error = search.ErrorText;
            };
        search.Start();
        ASSERT_TRUE(PumpUntil([&] { return search.Finished(); }));
        EXPECT_EQ(errors, withHandler ? 1 : 0);
        EXPECT_EQ(error, withHandler ? "result list full" : "");
        // The search catches the exception itself, with or without OnError, so none is left as
        // fatal. The batch monitor differs: there it ends up in FatalException.
        EXPECT_FALSE(search.FatalException());
    }
}

} // namespace ThreadBatchSearchTests
