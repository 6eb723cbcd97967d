/*
 * Runs DeleteTree, CopyTree and MoveTree on real files below a temporary folder and checks that
 * the disk, the gauges' file links and the queue of pending batch saves still agree afterwards.
 * The fixture swaps in its own gauge list and batch saver, both reached through program-wide
 * registrations, so a test sets up files, links and queued saves, runs one operation and then
 * compares all three. No saver thread runs: a test that wants queued saves written calls Cycle
 * until it returns false. Questions about existing files go to a scripted user, and errors are
 * caught as text so that one table can hold successes and failures.
 */
#include "core/folders/UnitFolderTree.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitThreadBatchSave.h"
#include "tests/core/FileListFixtures.h"
#include "tests/core/folders/FolderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace FolderTreeTests {

using namespace FileListFixtures;
using namespace FolderTestSupport;

// Answers the questions from a script and keeps what was asked.
struct TScriptedUser
{
    // Used up from the front, one per question. Answers left over raise no failure by themselves;
    // comparing AskedNames with the expected list is what shows that a question was never asked.
    std::deque<TTreeAnswer> Answers;
    std::vector<TTreeQuestion> Asked;
    // The returned function holds a pointer to this object, so the object must stay in place for
    // as long as the function may be called. Assigning a new TScriptedUser to the same variable
    // resets the script without breaking that.
    TTreeConfirm Confirm()
    {
        return [this](const TTreeQuestion &q) {
            Asked.push_back(q);
            // The question is already recorded here, so it still appears in AskedNames. Cancel
            // makes the operation stop rather than replace files that the test did not mean to
            // give up.
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << q.Message.toStdString();
                return TTreeAnswer::Cancel;
            }
            const TTreeAnswer a = Answers.front();
            Answers.pop_front();
            return a;
        };
    }
    // Gives the questions in the order asked, for example "folder Dst" and then "file a.tsb".
    QStringList AskedNames() const
    {
        QStringList names;
        for (const auto &q : Asked)
            names.append((q.IsFolder ? "folder " : "file ") + q.Name);
        return names;
    }
};

// The members at the end are built in declaration order and depend on it: Data and GaugesFile take
// their paths from Dir, and Gauges takes both. They are destroyed in reverse, so the temporary
// folder is removed last, once the saver and the gauge list are done with it.
class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test works on paths below a
        // folder that was never made.
        ASSERT_TRUE(Dir.isValid());
        QDir().mkpath(Data);
        QDir().mkpath(Dir.path() + "/Settings");
        SetBatchSaver(&Saver); // never started: cycles by hand
    }
    // Runs before the members are destroyed, so the registered pointer is gone before Saver is.
    void TearDown() override { SetBatchSaver(nullptr); }

    // Data ends in a slash, so the argument must not begin with one. Gauge links are relative to
    // the same folder, which lets "Site/A.tsb" serve both as a link and as an argument here.
    QString P(const QString &relative) const { return Data + relative; }
    // A single-batch file of so many rows, its folders made as needed.
    void MakeBatch(const QString &relative, int rows) const
    {
        QDir().mkpath(QFileInfo(P(relative)).path());
        MakeSingleBatchFile(P(relative), rows);
    }
    void Make(const QString &relative, const QByteArray &bytes) const { MakeFile(P(relative), bytes); }
    // A file that cannot be opened reads as "<missing>", and the tables below use that text as an
    // expected content.
    QByteArray Read(const QString &relative) const { return ReadBytes(P(relative)); }
    // Follows links, so a link whose target is gone counts as not existing; use Files to see such
    // a link.
    bool Exists(const QString &relative) const { return QFileInfo::exists(P(relative)); }
    // Every file below a folder, relative to it, sorted.
    QStringList Files(const QString &relative) const
    {
        QStringList out;
        // Has no trailing slash, so cutting it off leaves a leading one in each result: "/a.tsb",
        // "/Sub/b.tsb".
        const QString base = P(relative);
        // A std::function rather than auto, because the lambda has to call itself by name.
        std::function<void(const QString &)> walk = [&](const QString &folder) {
            const QDir d(folder);
            // Hidden and System bring in dot files and dangling links, so leftovers cannot go
            // unnoticed. Sorting by name is case-sensitive, which is why the expected lists have
            // "/Sub/b.tsb" before "/a.tsb".
            for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                       QDir::System, QDir::Name)) {
                // A link to a folder is listed as an entry and not entered; a link back to a
                // parent would otherwise be walked round and round. Empty folders add nothing to
                // the result, so check those with Exists.
                if (fi.isDir() && !fi.isSymLink())
                    walk(fi.filePath());
                else
                    out.append(fi.filePath().mid(base.size()));
            }
        };
        walk(base);
        return out;
    }
    // The links as saved in "gauges.xml".
    QString SavedLinkOf(std::int32_t id) const
    {
        // Reads the file into a fresh list, so the answer comes from what was written to disk and
        // not from the list in memory.
        TGaugeList saved;
        saved.LoadFromFile(GaugesFile);
        const TGaugeItem *g = saved.FindByGaugeID(id);
        return g ? g->BatchFileName : QStringLiteral("<no gauge>");
    }
    // Puts a save in the queue without writing anything. Tests give it another row count than the
    // file on disk, so the count found later tells which of the two was written last.
    void Queue(const QString &relative, int rows)
    {
        TFileItem item;
        item.FileName = P(relative);
        item.FileType = FileTypes::SingleBatch;
        item.LoadState = LoadStates::Loaded;
        FillBatch(*item.Batch, rows);
        Saver.QueueCopy(item);
    }
    // Counts entries rather than just finding one, so a save queued twice under the same name
    // shows up as 2.
    int Queued(const QString &relative)
    {
        std::lock_guard guard(Saver.Queue.LockObject());
        int n = 0;
        for (int i = 0; i < Saver.Queue.Count(); ++i)
            n += Saver.Queue.GetItem(i)->FileName == P(relative);
        return n;
    }
    // Only Exception is turned into text; anything else thrown goes on to gtest as a failure.
    // Success has a text of its own, so an exception with an empty message is not mistaken for it.
    static QString ErrorOf(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    QTemporaryDir Dir;
    QString Data = Dir.path() + "/Data/";
    // Not created by the fixture: the file appears only once an operation saves the gauge list,
    // and FailedMoveChangesNoLink relies on that.
    QString GaugesFile = Dir.path() + "/Settings/gauges.xml";
    TGaugeListScope Gauges{Data, GaugesFile};
    TThreadBatchSave Saver;
    TScriptedUser User;
    // False lets questions reach the scripted user. Tests that want existing files replaced
    // without being asked set it to true first.
    bool YesToAll = false;
};

// ---------------------------------------------------------------- DeleteTree

TEST_F(FolderTree, DeleteFileUnlinksEveryGaugeAndDropsItsSaves)
{
    // B.tsb is the control: it lies in the same folder, and its link and queued save must survive
    // the deletion of A.tsb.
    MakeBatch("Site/A.tsb", 2);
    MakeBatch("Site/B.tsb", 2);
    TGaugeListScope::Link(1, "Site/A.tsb");
    TGaugeListScope::Link(2, "Site/A.tsb");
    TGaugeListScope::Link(3, "Site/B.tsb");
    Queue("Site/A.tsb", 9);
    Queue("Site/B.tsb", 9);

    DeleteTree(P("Site/A.tsb"));
    EXPECT_FALSE(Exists("Site/A.tsb"));
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "");
    EXPECT_EQ(TGaugeListScope::LinkOf(2), "");
    EXPECT_EQ(TGaugeListScope::LinkOf(3), "Site/B.tsb");
    // The links must be gone from the saved file as well, or they would return when the list is
    // next loaded.
    EXPECT_EQ(SavedLinkOf(1), "");
    EXPECT_EQ(SavedLinkOf(2), "");
    EXPECT_EQ(SavedLinkOf(3), "Site/B.tsb");
    EXPECT_EQ(Queued("Site/A.tsb"), 0);
    EXPECT_EQ(Queued("Site/B.tsb"), 1);
    // Drains the queue, so the check after it also covers a save that was still waiting. B's save
    // is still there and gets written.
    while (Saver.Cycle()) {
    }
    EXPECT_FALSE(Exists("Site/A.tsb")) << "the saver brought the deleted file back";
}

TEST_F(FolderTree, DeleteFolderTakesEverythingButWhatLinksPointAt)
{
    Make("Site/a.tsb", "a");
    // A folder can be removed only when it is empty, so a hidden file or an empty sub-folder that
    // was overlooked would leave Site behind.
    Make("Site/.hidden", "h");
    Make("Site/Deep/Deeper/b.tsd", "b");
    Make("Outside/keep.tsb", "k");
    QDir().mkpath(P("Site/Empty"));
    // symlink takes the target first and the new link second: Site/link leads to Outside.
    ASSERT_EQ(::symlink(QFile::encodeName(P("Outside")).constData(), QFile::encodeName(P("Site/link")).constData()), 0);
    TGaugeListScope::Link(1, "Site/Deep/Deeper/b.tsd");
    Queue("Site/Deep/Deeper/b.tsd", 3);

    DeleteTree(P("Site"));
    EXPECT_FALSE(Exists("Site"));
    EXPECT_EQ(Read("Outside/keep.tsb"), "k") << "the link was removed, not followed";
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "");
    EXPECT_EQ(Queued("Site/Deep/Deeper/b.tsd"), 0);
}

TEST_F(FolderTree, DeleteFailures)
{
    EXPECT_EQ(ErrorOf([&] { DeleteTree(P("missing.tsb")); }), "Unable to delete file " + P("missing.tsb"));
    // With another mask what is left keeps the folder, silently.
    Make("Mixed/a.tsb", "a");
    // Does not match "*.tsb", so it stays, and Mixed has to stay with it.
    Make("Mixed/b.txt", "b");
    EXPECT_EQ(ErrorOf([&] { DeleteTree(P("Mixed"), "*.tsb"); }), "<no error>");
    EXPECT_EQ(Files("Mixed"), QStringList{"/b.txt"});
    if (RunningAsRoot())
        return; // permissions do not hold back root
    // Deleting a file needs write permission on the folder that holds it. Mode 0500 still allows
    // the folder to be listed, so the failure comes at a.tsb itself.
    Make("Locked/in/a.tsb", "a");
    ::chmod(QFile::encodeName(P("Locked/in")).constData(), 0500);
    // Kept in a variable so that the permissions are put back before anything is checked;
    // otherwise the temporary folder could not be cleaned up.
    const QString error = ErrorOf([&] { DeleteTree(P("Locked")); });
    ::chmod(QFile::encodeName(P("Locked/in")).constData(), 0700);
    EXPECT_EQ(error, "Unable to delete file " + P("Locked/in/a.tsb"));
}

// Another writer in the folder while it is deleted (a pane's cache written
// beside and renamed): a listed file that is gone when its turn comes, and a
// file that comes after the listing, still leave no folder and no error.
TEST_F(FolderTree, AFolderOthersWriteInWhileItIsDeletedGoesWhole)
{
    Make("Busy/a.tsb", "a");
    Make("Busy/.cache.tsc.1-1.tmp", "c");
    Make("Busy/z.tsb", "z");
    bool added = false;
    // DeleteTree calls this with the path of an entry whose turn has come, which lets the test
    // play the other writer at an exact moment without a second thread.
    const auto writer = [&](const QString &path) {
        if (path.endsWith(QStringLiteral(".tmp")))
            ::unlink(QFile::encodeName(path).constData()); // renamed away just before its turn
        // After z.tsb goes, the folder holds a file that the first listing did not have, so
        // removing it takes another look at the folder. The flag limits this to one new file, and
        // the check below uses it to prove that the callback ran.
        if (!added && path.endsWith(QStringLiteral("z.tsb"))) {
            Make("Busy/.cache.tsc", "fresh"); // written after the folder was listed
            added = true;
        }
    };
    EXPECT_EQ(ErrorOf([&] { DeleteTree(P("Busy"), QStringLiteral("*.*"), writer); }), "<no error>");
    EXPECT_TRUE(added);
    EXPECT_FALSE(Exists("Busy"));
}

// ---------------------------------------------------------------- CopyTree

TEST_F(FolderTree, CopyIntoItselfIsRefusedBeforeAnythingIsCopied)
{
    Make("Src/a.tsb", "a");
    Make("Src/Sub/b.tsb", "b");
    // ToSub lies beside Src, so the text of "ToSub/Copy" gives no hint that it ends up inside the
    // source; the link has to be resolved.
    ASSERT_EQ(::symlink(QFile::encodeName(P("Src/Sub")).constData(), QFile::encodeName(P("ToSub")).constData()), 0);
    const struct
    {
        const char *What;
        QString Destination;
    } cases[] = {
        {"own sub-folder", P("Src/Sub/Copy")},
        {"itself", P("Src")},
        {"own sub-folder through a link", P("ToSub/Copy")},
    };
    // The scripted user has no answers, so a question asked before the refusal would fail the test
    // too.
    for (const auto &c : cases) {
        EXPECT_EQ(ErrorOf([&] { CopyTree(P("Src"), c.Destination, YesToAll, "*.*", User.Confirm()); }),
                  "Destination same as source folder")
            << c.What;
        EXPECT_EQ(ErrorOf([&] { MoveTree(P("Src"), c.Destination, YesToAll, "*.*", User.Confirm()); }),
                  "Destination same as source folder")
            << c.What;
    }
    EXPECT_EQ(Files("Src"), (QStringList{"/Sub/b.tsb", "/a.tsb"}));
}

// A destination inside the source is refused however the two paths are
// spelled, as long as they are the same place; a sibling whose name only
// begins like the source's is not inside it.
TEST_F(FolderTree, DestinationInsideTheSourceIsRefusedHoweverSpelled)
{
    Make("Src/a.tsb", "a");
    Make("Src/Sub/b.tsb", "b");
    const QString viaLink = Dir.path() + "/DataLink/";
    ASSERT_EQ(::symlink(QFile::encodeName(Data).constData(), QFile::encodeName(Dir.path() + "/DataLink").constData()),
              0);
    // Comparing the text is not enough for these cases, and neither is resolving the whole path,
    // because many destinations do not exist yet. "Src//./Sub/../Sub/Copy" comes down to
    // "Src/Sub/Copy", and "Other/../Src/Copy" to "Src/Copy" although Other is never made.
    const struct
    {
        const char *What;
        QString Source, Destination;
    } refused[] = {
        {"plainly nested", P("Src"), P("Src/Sub/Copy")},
        {"nested below folders still to be made", P("Src"), P("Src/New/Deeper/Copy")},
        {"the source itself, with a trailing slash", P("Src"), P("Src/")},
        {"the source given with a trailing slash", P("Src/"), P("Src/Sub")},
        {"doubled and dotted separators", P("Src"), Data + "Src//./Sub/../Sub/Copy"},
        {"by way of '..' from a sibling", P("Src"), P("Other/../Src/Copy")},
        {"the destination spelled through a link to the data folder", P("Src"), viaLink + "Src/Copy"},
        {"the source spelled through a link to the data folder", viaLink + "Src", P("Src/Sub/Copy")},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(ErrorOf([&] { CopyTree(c.Source, c.Destination, YesToAll, "*.*", User.Confirm()); }),
                  "Destination same as source folder")
            << c.What;
        EXPECT_EQ(ErrorOf([&] { MoveTree(c.Source, c.Destination, YesToAll, "*.*", User.Confirm()); }),
                  "Destination same as source folder")
            << c.What;
    }
    EXPECT_EQ(Files("Src"), (QStringList{"/Sub/b.tsb", "/a.tsb"}));
    EXPECT_FALSE(Exists("Src/New")) << "nothing was made before the refusal";

    // "Src 2" and "Src2/Copy" begin with the text "Src", and "Sr" is itself the beginning of it. A
    // comparison of prefixes that ignores where a folder name ends would refuse them wrongly.
    for (const char *sibling : {"Src 2", "Src2/Copy", "Sr"}) {
        EXPECT_EQ(ErrorOf([&] { CopyTree(P("Src"), P(sibling), YesToAll, "*.*", User.Confirm()); }), "<no error>")
            << sibling;
        EXPECT_EQ(Files(sibling), (QStringList{"/Sub/b.tsb", "/a.tsb"})) << sibling;
    }
}

// Files a and b exist on both sides and c only in the source, so c never causes a question. In
// "Yes, then Yes and No" the first Yes enters Dst, the second replaces a, No keeps "old b", and c
// is copied unasked. No to the folder skips it without an error, while Cancel ends the operation
// with one; either way c stays "<missing>".
TEST_F(FolderTree, CopyFolderQuestionsAndAnswers)
{
    const struct
    {
        const char *What;
        std::vector<TTreeAnswer> Answers;
        QStringList Asked;
        QByteArray A, B, C; // destination contents afterwards
        bool Cancelled;
    } cases[] = {
        {"No to the folder", {TTreeAnswer::No}, {"folder Dst"}, "old a", "old b", "<missing>", false},
        {"Cancel to the folder", {TTreeAnswer::Cancel}, {"folder Dst"}, "old a", "old b", "<missing>", true},
        {"Yes, then Yes and No",
         {TTreeAnswer::Yes, TTreeAnswer::Yes, TTreeAnswer::No},
         {"folder Dst", "file a.tsb", "file b.tsb"},
         "new a",
         "old b",
         "new c",
         false},
        {"Yes, then Yes to All",
         {TTreeAnswer::Yes, TTreeAnswer::YesToAll},
         {"folder Dst", "file a.tsb"},
         "new a",
         "new b",
         "new c",
         false},
        {"Yes to All at once", {TTreeAnswer::YesToAll}, {"folder Dst"}, "new a", "new b", "new c", false},
        {"Yes, then Cancel", {TTreeAnswer::Yes, TTreeAnswer::Cancel}, {"folder Dst", "file a.tsb"}, "old a", "old b",
         "<missing>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from the same files, since the case before may have replaced some of
        // them.
        QDir(P("Src")).removeRecursively();
        QDir(P("Dst")).removeRecursively();
        Make("Src/a.tsb", "new a");
        Make("Src/b.tsb", "new b");
        Make("Src/c.tsb", "new c");
        Make("Dst/a.tsb", "old a");
        Make("Dst/b.tsb", "old b");
        User = TScriptedUser();
        User.Answers.assign(c.Answers.begin(), c.Answers.end());
        // A Yes to All from an earlier case must not carry over and silence the questions of this
        // one.
        YesToAll = false;
        const QString error = ErrorOf([&] { CopyTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm()); });
        EXPECT_EQ(error, c.Cancelled ? "Copy of file and folders cancelled" : "<no error>");
        EXPECT_EQ(User.AskedNames(), c.Asked);
        EXPECT_EQ(Read("Dst/a.tsb"), c.A);
        EXPECT_EQ(Read("Dst/b.tsb"), c.B);
        EXPECT_EQ(Read("Dst/c.tsb"), c.C);
        EXPECT_EQ(Files("Src"), (QStringList{"/a.tsb", "/b.tsb", "/c.tsb"})) << "a copy leaves the source";
    }
}

// One question is asked per level, in the order Dst, Sub, a.tsb. The first concerns Dst itself, so
// the texts are checked from index 1 on.
TEST_F(FolderTree, QuestionTextsAsShown)
{
    Make("Src/Sub/a.tsb", "new");
    Make("Dst/Sub/a.tsb", "old");
    User.Answers = {TTreeAnswer::Yes, TTreeAnswer::Yes, TTreeAnswer::Yes};
    CopyTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm());
    ASSERT_EQ(User.Asked.size(), 3u);
    EXPECT_EQ(User.Asked[1].Message,
              "The folder already contains a folder named 'Sub'\r\n\r\n"
              "If the files in the existing folder have the same name as the files in the\r\n"
              "folder you are moving or copying, they will be replaced.  Do you still\r\n"
              "want to move or copy the folder?");
    EXPECT_EQ(User.Asked[2].Message,
              "The folder already contains a file named 'a.tsb'\r\n\r\nWould you like to replace the existing file?");
    // Three plain Yes answers must not add up to a Yes to All.
    EXPECT_FALSE(YesToAll);
}

// With no function passed and none registered, an existing file counts as Cancel. Once one is
// registered through SetTreeConfirmation, the same call asks it.
TEST_F(FolderTree, WithoutAnyConfirmationNothingIsReplaced)
{
    Make("a.tsb", "new");
    Make("b.tsb", "old");
    EXPECT_EQ(ErrorOf([&] { CopyTree(P("a.tsb"), P("b.tsb"), YesToAll); }), "Copy of file and folders cancelled");
    EXPECT_EQ(Read("b.tsb"), "old");
    int asked = 0;
    SetTreeConfirmation([&](const TTreeQuestion &) {
        ++asked;
        return TTreeAnswer::Yes;
    });
    CopyTree(P("a.tsb"), P("b.tsb"), YesToAll);
    // The registered function refers to the local counter, so it must be taken out before the test
    // returns.
    SetTreeConfirmation({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read("b.tsb"), "new");
}

TEST_F(FolderTree, CopiedFilesKeepTimeAndLeaveNoTemporaryFiles)
{
    Make("Src/a.tsb", QByteArray(300000, 'r'));
    // Access and modification time in seconds since 1970, far enough in the past that a copy
    // stamped with the current time cannot match.
    utimbuf times{1000000000, 1000000000};
    ::utime(QFile::encodeName(P("Src/a.tsb")).constData(), &times);
    CopyTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(Read("Dst/a.tsb"), QByteArray(300000, 'r'));
    EXPECT_EQ(QFileInfo(P("Dst/a.tsb")).lastModified().toSecsSinceEpoch(), 1000000000);
    // Files lists hidden entries too, so a temporary file left under a dot name would show here.
    EXPECT_EQ(Files("Dst"), QStringList{"/a.tsb"});
}

// Replacing a destination file does to it what deleting it would.
TEST_F(FolderTree, ReplacedDestinationLosesLinksAndQueuedSaves)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        // The three row counts tell the writers apart: 2 in the source, 5 in the file to be
        // replaced and 7 in the queued save. Only 2 is right at the end; 7 would mean that the old
        // save was still written.
        MakeBatch("Src/A.tsb", 2);
        MakeBatch("Dst/A.tsb", 5);
        TGaugeListScope::Link(1, "Dst/A.tsb");
        TGaugeListScope::Link(2, "Src/A.tsb");
        Queue("Dst/A.tsb", 7);
        User.Answers = {TTreeAnswer::Yes};
        if (move)
            MoveTree(P("Src/A.tsb"), P("Dst/A.tsb"), YesToAll, "*.*", User.Confirm());
        else
            CopyTree(P("Src/A.tsb"), P("Dst/A.tsb"), YesToAll, "*.*", User.Confirm());
        EXPECT_EQ(Queued("Dst/A.tsb"), 0);
        while (Saver.Cycle()) {
        }
        TBatchItem b;
        b.LoadFromFile(P("Dst/A.tsb"));
        EXPECT_EQ(b.Rows, 2) << "the dropped save did not overwrite the new file";
        EXPECT_EQ(TGaugeListScope::LinkOf(1), "");
        EXPECT_EQ(SavedLinkOf(1), "");
        // Gauge 2 was linked to the source: a move takes its link along, a copy leaves it alone.
        // Gauge 1 was linked to the replaced file and loses its link both times.
        EXPECT_EQ(TGaugeListScope::LinkOf(2), move ? "Dst/A.tsb" : "Src/A.tsb");
    }
}

TEST_F(FolderTree, CopyNeverWritesThroughALink)
{
    Make("Src/a.tsb", "new");
    Make("Src/Sub/b.tsb", "new");
    Make("Elsewhere/target.tsb", "precious");
    Make("Elsewhere/Sub/b.tsb", "precious");
    QDir().mkpath(P("Dst"));
    // Two traps in the destination: a.tsb is a link to a file and Sub a link to a folder, both
    // leading into Elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(P("Elsewhere/target.tsb")).constData(),
                        QFile::encodeName(P("Dst/a.tsb")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(P("Elsewhere/Sub")).constData(), QFile::encodeName(P("Dst/Sub")).constData()),
              0);
    YesToAll = true;
    EXPECT_EQ(ErrorOf([&] { CopyTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm()); }),
              "Unable to create directories")
        << "a destination folder that is a link is refused";
    EXPECT_EQ(Read("Elsewhere/Sub/b.tsb"), "precious");
    // Copied by itself because the call above ended with an error and need not have got as far as
    // this file.
    CopyTree(P("Src/a.tsb"), P("Dst/a.tsb"), YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(Read("Elsewhere/target.tsb"), "precious");
    EXPECT_EQ(Read("Dst/a.tsb"), "new");
    EXPECT_FALSE(QFileInfo(P("Dst/a.tsb")).isSymLink()) << "the link itself was replaced";
}

// A link to a file is copied as a link, never as the content it leads to:
// a link in a data folder must not bring an outside file into a copy.
TEST_F(FolderTree, FileLinksAreCopiedAsLinks)
{
    Make("Src/a.tsb", "inside");
    // An ordinary file where a link is to be copied, so the link has to replace it.
    Make("Dst/out.tsb", "old");
    const QString outside = Dir.path() + "/secret.tsb";
    MakeFile(outside, "outside content");
    const auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData());
    };
    ASSERT_EQ(link(outside, P("Src/out.tsb")), 0);
    // The target must be kept word for word. Seen from Dst, "a.tsb" means Dst/a.tsb; made
    // absolute, it would lead back into Src.
    ASSERT_EQ(link("a.tsb", P("Src/rel.tsb")), 0);
    // The target is never made. Such a link must still be copied, though it cannot be opened.
    ASSERT_EQ(link(P("gone.tsb"), P("Src/dangling.tsb")), 0);
    YesToAll = true;
    CopyTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm());
    // The same for a single file given as the source, not met while walking a folder.
    CopyTree(P("Src/out.tsb"), P("One.tsb"), YesToAll, "*.*", User.Confirm());

    EXPECT_EQ(Files("Dst"), (QStringList{"/a.tsb", "/dangling.tsb", "/out.tsb", "/rel.tsb"}));
    const struct
    {
        QString Copy, Target;
    } links[] = {
        {P("Dst/out.tsb"), outside},
        {P("Dst/rel.tsb"), "a.tsb"},
        {P("Dst/dangling.tsb"), P("gone.tsb")},
        {P("One.tsb"), outside},
    };
    for (const auto &l : links) {
        char target[4096] = {};
        // readlink gives -1 for anything that is not a link, which the check below catches. It
        // adds no terminating zero, so the returned length decides how much of the buffer is used.
        const ssize_t n = ::readlink(QFile::encodeName(l.Copy).constData(), target, sizeof target - 1);
        ASSERT_GT(n, 0) << "not a link: " << l.Copy.toStdString();
        EXPECT_EQ(QFile::decodeName(QByteArray(target, n)), l.Target) << l.Copy.toStdString();
    }
    EXPECT_EQ(ReadBytes(outside), "outside content") << "the replaced copy was renamed over, not written through";
    EXPECT_TRUE(QFileInfo(P("Src/out.tsb")).isSymLink());
}

// Src/Sub/loop leads back to Src, so following it would give Sub/loop/Sub/loop without end. Unlike
// links to files, a link to a folder is left out of the copy; Files would list it if it had been
// made.
TEST_F(FolderTree, LinkLoopsAreNotWalked)
{
    Make("Src/a.tsb", "a");
    Make("Src/Sub/b.tsb", "b");
    ASSERT_EQ(::symlink(QFile::encodeName(P("Src")).constData(), QFile::encodeName(P("Src/Sub/loop")).constData()), 0);
    CopyTree(P("Src"), P("Copy"), YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(Files("Copy"), (QStringList{"/Sub/b.tsb", "/a.tsb"}));
    MoveTree(P("Src"), P("Moved"), YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(Files("Moved"), (QStringList{"/Sub/b.tsb", "/a.tsb"}));
    EXPECT_EQ(Files("Src"), QStringList{"/Sub/loop"}) << "the link stays, with the folders that hold it";
}

// An ordinary file stands where a folder is needed in the last two cases, so nothing can be
// created below it. Copying a file then reports the destination path, while copying a folder
// reports only that directories cannot be made.
TEST_F(FolderTree, CopyFailures)
{
    Make("a.tsb", "a");
    Make("plain.txt", "p");
    const struct
    {
        const char *What;
        QString Source, Destination, Error;
    } cases[] = {
        {"missing source", P("none.tsb"), P("x.tsb"), "Cannot read from the source file or disk"},
        {"destination folder is a file", P("a.tsb"), P("plain.txt/a.tsb"), "Unable to copy file " + P("plain.txt/a.tsb")},
        {"folder under a file", Dir.path() + "/Settings", P("plain.txt/Sub"), "Unable to create directories"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { CopyTree(c.Source, c.Destination, YesToAll, "*.*", User.Confirm()); }), c.Error)
            << c.What;
    EXPECT_TRUE(User.Asked.empty()) << "a failure that is not an existing file asks nothing";
}

// ---------------------------------------------------------------- MoveTree

TEST_F(FolderTree, MovedFileTakesItsLinksAndQueuedSaves)
{
    // The file has 2 rows and the queued save 6. The move must put the waiting save under the new
    // name, so that draining the queue leaves 6 rows in Other/A.tsb and nothing at the old path.
    MakeBatch("Site/A.tsb", 2);
    TGaugeListScope::Link(1, "Site/A.tsb");
    TGaugeListScope::Link(2, "Site/A.tsb");
    Queue("Site/A.tsb", 6);
    QDir().mkpath(P("Other"));
    MoveTree(P("Site/A.tsb"), P("Other/A.tsb"), YesToAll, "*.*", User.Confirm());
    EXPECT_FALSE(Exists("Site/A.tsb"));
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "Other/A.tsb");
    EXPECT_EQ(TGaugeListScope::LinkOf(2), "Other/A.tsb");
    EXPECT_EQ(SavedLinkOf(2), "Other/A.tsb");
    EXPECT_EQ(Queued("Other/A.tsb"), 1);
    while (Saver.Cycle()) {
    }
    EXPECT_FALSE(Exists("Site/A.tsb")) << "the queued save did not bring the old file back";
    TBatchItem b;
    b.LoadFromFile(P("Other/A.tsb"));
    EXPECT_EQ(b.Rows, 6) << "the queued readings reached the moved file";
}

// plain.txt is a file, so the move cannot succeed. The link and the queued save must then still
// belong to the old path, where the file remains.
TEST_F(FolderTree, FailedMoveChangesNoLink)
{
    MakeBatch("Site/A.tsb", 2);
    Make("plain.txt", "p");
    TGaugeListScope::Link(1, "Site/A.tsb");
    Queue("Site/A.tsb", 4);
    EXPECT_EQ(ErrorOf([&] { MoveTree(P("Site/A.tsb"), P("plain.txt/A.tsb"), YesToAll, "*.*", User.Confirm()); }),
              "Unable to move file " + P("plain.txt/A.tsb"));
    EXPECT_TRUE(Exists("Site/A.tsb"));
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "Site/A.tsb");
    // Link changes only the list in memory, so the file would exist only if the failed move had
    // saved the list.
    EXPECT_FALSE(QFileInfo::exists(GaugesFile)) << "nothing changed, nothing saved";
    EXPECT_EQ(Queued("Site/A.tsb"), 1);
    EXPECT_EQ(ErrorOf([&] { MoveTree(P("none.tsb"), P("x.tsb"), YesToAll); }),
              "Cannot read from the source file or disk");
}

// A folder move merges into what exists: Gone is new in Dst and raises no question, Keep exists
// and does. Only b.tsb, which the user refused to replace, stays in the source together with its
// folder and its link.
TEST_F(FolderTree, MoveFolderLeavesWhatTheUserKept)
{
    Make("Src/a.tsb", "new a");
    Make("Src/Keep/b.tsb", "new b");
    Make("Src/Keep/c.tsb", "new c");
    Make("Src/Gone/d.tsb", "new d");
    Make("Dst/Keep/b.tsb", "old b");
    TGaugeListScope::Link(1, "Src/Gone/d.tsb");
    TGaugeListScope::Link(2, "Src/Keep/b.tsb");
    // The folder Dst, the folder Dst/Keep, then No for b.tsb.
    User.Answers = {TTreeAnswer::Yes, TTreeAnswer::Yes, TTreeAnswer::No};
    MoveTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(User.AskedNames(), (QStringList{"folder Dst", "folder Keep", "file b.tsb"}));
    EXPECT_EQ(Files("Src"), QStringList{"/Keep/b.tsb"});
    EXPECT_EQ(Files("Dst"), (QStringList{"/Gone/d.tsb", "/Keep/b.tsb", "/Keep/c.tsb", "/a.tsb"}));
    EXPECT_EQ(Read("Dst/Keep/b.tsb"), "old b");
    EXPECT_EQ(Read("Dst/Gone/d.tsb"), "new d");
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "Dst/Gone/d.tsb") << "links follow files in sub-folders too";
    EXPECT_EQ(TGaugeListScope::LinkOf(2), "Src/Keep/b.tsb");
}

// Files go in name order, so a.tsb has been moved when the question about b.tsb is cancelled.
// Nothing is rolled back: a.tsb stays in Dst and b.tsb is untouched on both sides.
TEST_F(FolderTree, MoveCancelledKeepsWhatWasDone)
{
    Make("Src/a.tsb", "new a");
    Make("Src/b.tsb", "new b");
    Make("Dst/b.tsb", "old b");
    User.Answers = {TTreeAnswer::Yes, TTreeAnswer::Cancel};
    EXPECT_EQ(ErrorOf([&] { MoveTree(P("Src"), P("Dst"), YesToAll, "*.*", User.Confirm()); }),
              "Copy of file and folders cancelled");
    EXPECT_EQ(Read("Dst/b.tsb"), "old b");
    EXPECT_EQ(Read("Src/b.tsb"), "new b");
    // Joining the two reads checks both at once: "new a" from Dst followed by "<missing>" from
    // Src.
    EXPECT_EQ(Read("Dst/a.tsb") + Read("Src/a.tsb"), QByteArray("new a<missing>")) << "a.tsb had moved already";
}

// Links are relative to the data folder, and the file ends up beside that folder, so its link is
// cleared and does not follow the move.
TEST_F(FolderTree, MoveOutOfTheDataFolderUnlinks)
{
    MakeBatch("A.tsb", 2);
    TGaugeListScope::Link(1, "A.tsb");
    MoveTree(P("A.tsb"), Dir.path() + "/A.tsb", YesToAll, "*.*", User.Confirm());
    EXPECT_EQ(TGaugeListScope::LinkOf(1), "");
}

} // namespace FolderTreeTests
