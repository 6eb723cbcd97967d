/*
 * Checks the listing of a folder's files: telling types by name, scanning, the XML cache, sorting,
 * merging, and combining batch files. The fixture tests write files into a temporary folder, call
 * SetFolder to read the cache, Reconcile to match the entries with the disk, Load or LoadHeader to
 * fill them and SaveCache to write them back. A second list on the same folder then shows what was
 * kept. Entries are Unknown, Header or Loaded, and saving one needs the last of these. The sort
 * and merge tests use entries made by hand and touch no files.
 */
#include "tests/core/FileListFixtures.h"
#include "core/xml/GmXml.h"
#include "tests/core/TestFiles.h"
#include "core/files/UnitFileList.h"
#include "core/files/UnitFileListInternal.h"
#include "core/files/UnitSafeName.h"
#include "core/files/UnitFileReport.h"
#include "core/pictures/UnitVostGraphic.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace FileListTests {

using namespace FileListFixtures;

// Gives each test a temporary folder of its own, which QTemporaryDir removes again with the
// fixture object.
class FileListTest : public ::testing::Test
{
protected:
    // Folder ends in a slash because Path simply appends the name, and because the tests compare
    // it with the list's own Folder. The fatal check keeps a test from running without its folder.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path() + "/";
    }
    QString Path(const char *name) const { return Folder + QString::fromUtf8(name); }
    // QFile sets times on an open file only. ReadWrite opens it without cutting its contents, so
    // the size stays the same.
    void Touch(const QString &path, const QDateTime &when)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QTemporaryDir Dir;
    QString Folder;
};

TEST(DosDateTime, PacksLocalTime)
{
    // The date goes in the high word, (2010 - 1980) * 512 + 5 * 32 + 20 = 15540, and the time in
    // the low word, 14 * 2048 + 30 * 32 = 29632. 15540 * 65536 + 29632 gives 1018459072.
    EXPECT_EQ(DosDateTimeFromLocal(2010, 5, 20, 14, 30, 0), 1018459072);
    EXPECT_EQ(DosDateTimeFromLocal(2010, 5, 20, 14, 30, 1), 1018459072); // two-second steps
    EXPECT_EQ(DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0), 0x00210000);
    // The format starts in 1980, so an earlier date gives the first day it can hold.
    EXPECT_EQ(DosDateTimeFromLocal(1970, 1, 1, 0, 0, 0), 0x00210000);
    // Dates from 2044 on have the top bit set: negative as a 32-bit integer.
    EXPECT_LT(DosDateTimeFromLocal(2050, 1, 1, 0, 0, 0), 0);
}

TEST(FileTypes, ByFolderAndExtension)
{
    struct TCase
    {
        bool Folder;
        const char *Name;
        int Type;
    };
    // The folder flag wins over the extension, as Site.tsb shows. The extension is what follows
    // the last dot of the last path part: "tsb" has none, ".tsd" has one. Case is ignored for
    // ASCII letters only; U+017F folds to an s, so a Unicode comparison would wrongly accept it.
    const TCase cases[] = {{true, "Site.tsb", 0},   {false, "a.tsb", 1}, {false, "A.TSB", 1}, {false, "a.tsr", 2},
                           {false, "a.txt", 3},     {false, "tsb", 3},   {false, "a.tsd", 4}, {false, "a.Tse", 5},
                           {false, "a.tsb.bak", 3}, {false, ".tsd", 4}, {false, "/x.tsb/a.TsR", 2},
                           {false, "/x.tsb/a", 3},  {false, "a.tsbb", 3}, {false, "a.ts", 3},
                           // letters outside ASCII, even those whose folding is an 's'
                           {false, "a.t\u017fb", 3}, {false, "a.\u0163sb", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(FileTypeOf(c.Folder, QString::fromUtf8(c.Name)), c.Type) << c.Name;
}

TEST_F(FileListTest, SizesAndDatesOfPaths)
{
    WriteText(Path("a.txt"), "12345");
    // The odd second is lost in the two-second steps, so the expected value is the one for
    // 14:30:00.
    Touch(Path("a.txt"), QDateTime(QDate(2010, 5, 20), QTime(14, 30, 1)));
    EXPECT_EQ(FileSizeOf(Path("a.txt")), 5);
    EXPECT_EQ(FileDateOf(Path("a.txt")), 1018459072);
    EXPECT_EQ(FileSizeOf(Path("missing")), -1);
    EXPECT_EQ(FileDateOf(Path("missing")), -1);
    QDir(Folder).mkdir("sub");
    // A folder has a date but no size, so a size of -1 alone does not mean that the path is
    // missing.
    EXPECT_EQ(FileSizeOf(Path("sub")), -1);
    EXPECT_NE(FileDateOf(Path("sub")), -1);
}

TEST_F(FileListTest, FolderWithOnlyCacheAndEmptySubfolder)
{
    QDir(Folder).mkdir("Empty");
    // A valid cache without entries. The cache file lies in the folder too, yet the scan must not
    // list it: the subfolder remains the one entry.
    WriteText(Path("cache.tsc"), "<?xml version=\"1.0\"?>\r\n<FileList>\r\n  <Data>\r\n  </Data>\r\n</FileList>\r\n");
    TFileList list;
    list.SetFolder(Folder);
    EXPECT_EQ(list.Count(), 0);
    // Reconcile returns whether it changed the list; here it adds the subfolder.
    EXPECT_TRUE(list.Reconcile());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->FileType, FileTypes::Folder);
    EXPECT_EQ(list.GetItem(0)->FileName, Path("Empty"));
    list.SaveCache();
    const QByteArray cache = ReadText(Path("cache.tsc"));
    EXPECT_EQ(cache.count("<File>"), 1);
    // No state is written for the folder entry, and the name is stored without its path.
    EXPECT_FALSE(cache.contains("LoadState"));
    EXPECT_TRUE(cache.contains("<FileName>Empty</FileName>"));
    EXPECT_FALSE(list.Reconcile()); // nothing changed since
}

TEST_F(FileListTest, SetFolderLoadsTheCacheOnce)
{
    TFileList list;
    list.SetFolder(Folder);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Folder, Folder);
    // This entry exists in memory alone and serves as a marker. Had the second SetFolder read the
    // folder again, the marker would be gone.
    list.Add()->FileName = Path("x");
    list.SetFolder(Dir.path()); // the same folder, without the slash
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(FileListTest, UncleanFolderNamesStillMatchTheirCache)
{
    QDir(Folder).mkdir("sub");
    MakeSingleBatchFile(Path("a.tsb"), 2);
    TFileList list;
    // The unclean path is reduced to the plain one when it is set, so entry names built from it
    // compare equal later.
    list.SetFolder(Folder + "sub/../");
    EXPECT_EQ(list.Folder, Folder);
    list.Reconcile();
    list.SaveCache();
    TFileList again;
    // Another spelling of the same folder. If the names did not match, Reconcile would drop the
    // cached entries, add them anew and return true.
    again.SetFolder(Folder + "./sub/..");
    EXPECT_FALSE(again.Reconcile());
    EXPECT_EQ(again.Count(), 2);

    TFileList loose; // no folder: nothing is written anywhere
    loose.Add()->FileName = "x";
    loose.SaveCache();
    EXPECT_FALSE(QFileInfo::exists(FolderCacheName));
}

TEST_F(FileListTest, SavingTheCacheOfAnEmptyListDeletesIt)
{
    WriteText(Path("cache.tsc"), "old");
    TFileList list;
    // The field is set directly rather than through SetFolder, so the old cache is not read and
    // the list stays empty.
    list.Folder = Folder;
    list.Dirty = true;
    list.SaveCache();
    EXPECT_FALSE(QFileInfo::exists(Path("cache.tsc")));
    EXPECT_FALSE(list.Dirty);
}

TEST_F(FileListTest, CacheRoundTripKeepsStatesAndReadings)
{
    // The batch sizes differ so that the expected 12 can be nothing but the largest batch: the sum
    // would be 24 and the last one 7.
    MakeMultiBatchFile(Path("Three.tsd"), {5, 12, 7});
    MakeSingleBatchFile(Path("One.tsb"), 4);
    WriteText(Path("notes.txt"), "x");
    TFileList list;
    list.SetFolder(Folder);
    list.Reconcile();
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < list.Count(); ++i) {
        TFileItem *item = list.GetItem(i);
        // Reconcile just lists the files; their contents are not read before Load, which also
        // marks the list dirty.
        EXPECT_EQ(item->LoadState, LoadStates::Unknown);
        ASSERT_TRUE(item->Load()) << item->FileName.toStdString();
    }
    EXPECT_TRUE(list.Dirty);
    const int tsd = list.IndexOf(Path("Three.tsd"), FileTypes::MultiBatch);
    ASSERT_GE(tsd, 0);
    EXPECT_EQ(list.GetItem(tsd)->LoadState, LoadStates::Loaded);
    EXPECT_EQ(list.GetItem(tsd)->Batches()->Count(), 3);
    EXPECT_EQ(list.GetItem(tsd)->Batch->Readings, 12);
    EXPECT_EQ(list.GetItem(tsd)->Batches()->GetItem(2)->Name, "Three");
    list.SaveCache();
    EXPECT_FALSE(list.Dirty);
    const QByteArray cache = ReadText(Path("cache.tsc"));
    EXPECT_TRUE(cache.contains("<FileName>Three.tsd</FileName>\r\n      <FileModifiedTime>"));
    // The cache holds the reading count but not the readings. A loaded entry is therefore written
    // with state 1 and comes back as Header.
    EXPECT_TRUE(cache.contains("<Readings>12</Readings>\r\n      <LoadState>1</LoadState>"));

    TFileList again;
    again.SetFolder(Folder);
    EXPECT_EQ(again.CacheError(), "");
    ASSERT_EQ(again.Count(), 3);
    // Sizes and times in the cache still match the disk, so nothing is dropped or added.
    EXPECT_FALSE(again.Reconcile());
    const int i = again.IndexOf(Path("Three.tsd"), FileTypes::MultiBatch);
    ASSERT_GE(i, 0);
    EXPECT_EQ(again.GetItem(i)->LoadState, LoadStates::Header);
    EXPECT_EQ(again.GetItem(i)->Batch->Readings, 12);
    EXPECT_EQ(again.GetItem(i)->Batch->Name, "Three");
    // Type 6 finds an entry whatever its type; this one is a plain text file.
    EXPECT_EQ(again.GetItem(again.IndexOf(Path("notes.txt"), 6))->Readings(), 0);

    // An entry taken from the cache keeps its state through the next save.
    again.SaveCache();
    // A third list reads what the second one wrote. The second had only header entries, so this
    // shows that they are not lost for want of a full load.
    TFileList third;
    third.SetFolder(Folder);
    EXPECT_FALSE(third.Reconcile());
    const int j = third.IndexOf(Path("Three.tsd"), FileTypes::MultiBatch);
    ASSERT_GE(j, 0);
    EXPECT_EQ(third.GetItem(j)->LoadState, LoadStates::Header);
    EXPECT_EQ(third.GetItem(j)->Batch->Readings, 12);
}

// The cache is written without a document; its bytes are the document's,
// for every kind of entry and for names that need escapes or have no
// Windows-1252 character.
TEST_F(FileListTest, CacheBytesAreTheDocumentWritersBytes)
{
    // The names cover the XML escapes, characters that Windows-1252 has, and the omega, which it
    // has not.
    MakeSingleBatchFile(Path("Tom & Jerry's <1>.tsb"), 3);
    MakeSingleBatchFile(Path("caf\u00e9 \u20ac \u03a9.tsb"), 2);
    MakeMultiBatchFile(Path("Three.tsd"), {5, 12, 7});
    WriteText(Path("notes.txt"), "x");
    ASSERT_TRUE(QDir(Folder).mkdir("sub"));
    TFileList list;
    list.SetFolder(Folder);
    list.Reconcile();
    ASSERT_EQ(list.Count(), 5);
    // One entry is loaded in full and one by its header while the rest stay unknown, so the
    // comparison covers entries in different states.
    list.GetItem(list.IndexOf(Path("Three.tsd"), FileTypes::MultiBatch))->Load();
    list.GetItem(list.IndexOf(Path("Tom & Jerry's <1>.tsb"), FileTypes::SingleBatch))->LoadHeader();
    list.SaveCache();
    // Builds the same tree through the document classes, with the entries in list order, and
    // compares the two outputs byte for byte.
    TGmXML doc;
    TGmXmlNode *data = doc.Nodes().AddElement(u"FileList")->Children().AddElement(u"Data");
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->WriteCacheXml(data->Children());
    const QByteArray written = ReadText(Path("cache.tsc"));
    EXPECT_EQ(written, doc.SaveToBytes());
    EXPECT_TRUE(written.contains("<FileName>Tom &amp; Jerry&pos;s &lt;1&gt;.tsb</FileName>"));
    // In Windows-1252 the accented e is E9 and the euro sign is 80; the omega is written as a
    // question mark. The spaces end the hex escapes in this literal.
    EXPECT_TRUE(written.contains("<FileName>caf\xe9 \x80 ?.tsb</FileName>"));
}

TEST_F(FileListTest, ReconcileDropsChangedAndGoneEntriesAndAppendsNewOnes)
{
    MakeSingleBatchFile(Path("Keep.tsb"), 3);
    MakeSingleBatchFile(Path("Change.tsb"), 3);
    MakeSingleBatchFile(Path("Gone.tsb"), 3);
    MakeSingleBatchFile(Path("Touched.tsb"), 3);
    TFileList list;
    list.SetFolder(Folder);
    list.Reconcile();
    // With the entries loaded, the cache holds states that can be seen to survive or to be reset.
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->Load();
    list.SaveCache();

    MakeSingleBatchFile(Path("Change.tsb"), 30); // other size
    QFile::remove(Path("Gone.tsb"));
    MakeSingleBatchFile(Path("New.tsb"), 1);
    // Same size, new time: rewritten in place, so its cached count is stale.
    const qint64 touchedSize = QFileInfo(Path("Touched.tsb")).size();
    // An hour is far more than the two-second step of the stored times, so the change cannot be
    // lost in rounding.
    Touch(Path("Touched.tsb"), QFileInfo(Path("Touched.tsb")).lastModified().addSecs(3600));
    // Makes sure that the size really is the same, so that the time alone must give the change
    // away.
    ASSERT_EQ(QFileInfo(Path("Touched.tsb")).size(), touchedSize);

    TFileList again;
    again.SetFolder(Folder);
    EXPECT_TRUE(again.Reconcile());
    ASSERT_EQ(again.Count(), 4);
    EXPECT_EQ(again.GetItem(again.IndexOf(Path("Touched.tsb"), 6))->LoadState, LoadStates::Unknown);
    // Keep.tsb is the one entry that survives, so it stays in front. The changed files are dropped
    // and come back behind it as new, unread entries.
    EXPECT_EQ(again.GetItem(0)->FileName, Path("Keep.tsb"));
    EXPECT_EQ(again.GetItem(0)->LoadState, LoadStates::Header);
    EXPECT_EQ(again.IndexOf(Path("Gone.tsb"), 6), -1);
    const int change = again.IndexOf(Path("Change.tsb"), 6);
    const int added = again.IndexOf(Path("New.tsb"), 6);
    ASSERT_GE(change, 1);
    ASSERT_GE(added, 1);
    EXPECT_EQ(again.GetItem(change)->LoadState, LoadStates::Unknown);
    EXPECT_EQ(again.GetItem(added)->LoadState, LoadStates::Unknown);
    // Entries added by the scan must point back to the list that holds them.
    EXPECT_EQ(again.GetItem(added)->Owner, &again);
}

TEST_F(FileListTest, CacheNamesNeverLeaveTheFolder)
{
    QDir(Folder).mkdir("inner");
    const QString inner = Folder + "inner/";
    MakeSingleBatchFile(inner + "Good.tsb", 2);
    // Builds one cache entry that claims state 2, the state of a fully loaded file.
    auto entry = [](const char *name) -> QByteArray {
        return QByteArray("    <File>\r\n      <FileSize>10</FileSize>\r\n      <FileType>1</FileType>\r\n"
                          "      <FileName>") +
               name + "</FileName>\r\n      <Readings>3</Readings>\r\n      <LoadState>2</LoadState>\r\n    </File>\r\n";
    };
    // One bare name among five that must be refused: parent folders with either slash, an absolute
    // path, a subfolder and an empty name.
    WriteText(inner + "cache.tsc", "<?xml version=\"1.0\"?>\r\n<FileList>\r\n  <Data>\r\n" + entry("Good.tsb") +
                                       entry("../outside.tsb") + entry("..\\outside.tsb") + entry("/etc/passwd") +
                                       entry("a/b.tsb") + entry("") + "  </Data>\r\n</FileList>\r\n");
    TFileList list;
    list.SetFolder(inner);
    // The refused names are reported, but the valid entry is still kept.
    EXPECT_TRUE(list.CacheError().contains("outside.tsb"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->FileName, inner + "Good.tsb");
    // A cache never claims a file is loaded in full: that would let a save
    // write an empty batch over it.
    EXPECT_EQ(list.GetItem(0)->LoadState, LoadStates::Header);
    // Save refuses an entry that is not fully loaded, since its batch holds a count but no
    // readings.
    EXPECT_FALSE(list.GetItem(0)->Save());
}

TEST_F(FileListTest, DamagedCacheGivesNoEntries)
{
    // Both texts hold one complete entry before the damage. It must not be kept, because a list
    // with some entries missing would look like a whole one.
    const char *texts[] = {
        // an end tag too many
        "<?xml version=\"1.0\"?>\r\n<FileList>\r\n  <Data>\r\n    <File>\r\n"
        "      <FileType>3</FileType>\r\n      <FileName>a.txt</FileName>\r\n    </File>\r\n"
        "  </Data></FileList></Broken></Again>\r\n",
        // cut short after the first entry
        "<?xml version=\"1.0\"?>\r\n<FileList>\r\n  <Data>\r\n    <File>\r\n"
        "      <FileType>3</FileType>\r\n      <FileName>a.txt</FileName>\r\n    </File>\r\n    <Fi",
    };
    for (const char *text : texts) {
        WriteText(Path("cache.tsc"), text);
        TFileList list;
        list.SetFolder(Folder);
        EXPECT_FALSE(list.CacheError().isEmpty());
        // The folder is set in spite of the damage, so a later scan can still fill the list.
        EXPECT_EQ(list.Folder, Folder);
        EXPECT_EQ(list.Count(), 0);
    }
}

// Copies of a cache cut short or with one damaged byte: every entry or none.
TEST_F(FileListTest, CutOrDamagedCachesGiveEveryEntryOrNone)
{
    TestFiles::NoDiskSync noSync;
    MakeSingleBatchFile(Path("One.tsb"), 4);
    // The entries are two batch files and a text file, so a whole cache gives a count of 3.
    MakeMultiBatchFile(Path("Two.tsd"), {5, 12});
    WriteText(Path("note.txt"), "x");
    {
        TFileList list;
        list.SetFolder(Folder);
        list.Reconcile();
        for (int i = 0; i < list.Count(); ++i)
            list.GetItem(i)->Load();
        list.SaveCache();
    }
    const QByteArray good = ReadText(Path("cache.tsc"));
    for (const auto &copy : TestFiles::SpoiledCopies(good)) {
        // The copies get a name of their own, and LoadCacheFile reads exactly that path. The good
        // cache is left as it was.
        WriteText(Path("copy.tsc"), copy.Bytes);
        TFileList list;
        try {
            list.LoadCacheFile(Path("copy.tsc"));
            EXPECT_EQ(list.Count(), 3) << copy.What;
        } catch (const ECacheFileError &) {
            EXPECT_LE(list.Count(), 3) << copy.What; // names that are not plain file names are left out
            // A copy that lost more than two bytes, the length of a line end, lacks part of the
            // closing tags and must give nothing. Shorter cuts and changed bytes get the looser
            // check above.
            if (copy.Bytes.size() < good.size() - 2)
                EXPECT_EQ(list.Count(), 0) << copy.What;
        }
    }
}

// The cache in the form it is written is read without a document: for the
// cache as written and for every cut or damaged copy that reading takes, it
// gives what the document gives (entries, their order, dropped names).
TEST_F(FileListTest, CacheReadWithoutADocumentGivesWhatTheDocumentGives)
{
    TestFiles::NoDiskSync noSync;
    MakeSingleBatchFile(Path("One.tsb"), 4);
    MakeSingleBatchFile(Path("Tom & Jerry's <1>.tsb"), 3);
    MakeSingleBatchFile(Path("caf\u00e9.tsb"), 2);
    MakeMultiBatchFile(Path("Two.tsd"), {5, 12});
    WriteText(Path("note.txt"), "x");
    ASSERT_TRUE(QDir(Folder).mkdir("sub"));
    {
        TFileList list;
        list.SetFolder(Folder);
        list.Reconcile();
        for (int i = 0; i < list.Count(); ++i)
            if (list.GetItem(i)->ShortName() != "One.tsb") // one entry without a state
                list.GetItem(i)->Load();
        list.SaveCache();
    }
    const QByteArray good = ReadText(Path("cache.tsc"));
    // Puts the fields of each entry and the reported problems into one text, so a single
    // comparison covers contents, order and dropped names, and a failure shows both lists.
    auto described = [](const std::vector<std::unique_ptr<TFileItem>> &items, const QStringList &problems) {
        QStringList lines;
        for (const auto &i : items)
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(i->FileName)
                         .arg(i->FileSize)
                         .arg(i->FileType)
                         .arg(i->ModifiedTime)
                         .arg(i->LoadState)
                         .arg(i->Readings());
        return (lines + problems).join(u'\n').toStdString();
    };
    // Counts the inputs that the direct reader accepted.
    int direct = 0;
    // The direct reader may refuse any input, but then it must leave both outputs empty. If it
    // accepts one, the document reader has to accept it too and give the same entries and
    // problems.
    auto check = [&](const QByteArray &bytes, const std::string &what) {
        std::vector<std::unique_ptr<TFileItem>> fast, slow;
        QStringList fastProblems, slowProblems;
        if (!FileListImpl::ReadCacheBytes(bytes, Folder, fast, fastProblems)) {
            EXPECT_TRUE(fast.empty() && fastProblems.isEmpty()) << what;
            return;
        }
        ++direct;
        try {
            // Throws on damage. Reaching the catch means that the direct reader accepted bytes it
            // should have refused.
            FileListImpl::ReadCacheDocument(bytes, Path("copy.tsc"), Folder, slow, slowProblems);
        } catch (const ECacheFileError &e) {
            ADD_FAILURE() << what << ": only the document finds damage: " << e.Message().toStdString();
            return;
        }
        EXPECT_EQ(described(fast, fastProblems), described(slow, slowProblems)) << what;
    };
    check(good, "as written");
    // Without this check the test would pass even if the direct reader refused everything, as no
    // results would ever be compared.
    ASSERT_EQ(direct, 1) << "the cache as written is read without a document";
    for (const auto &copy : TestFiles::SpoiledCopies(good))
        check(copy.Bytes, copy.What);
    EXPECT_GT(direct, 1); // damaged digits and letters of names still read whole
}

TEST(FileListCacheNames, BareNamesJoinAsTheFolderCheckJoinsThem)
{
    // The folders come with and without the closing slash, as the root and in an unclean form. The
    // names mix plain ones with dots, separators, a colon and control characters, as both
    // functions must agree on refusals as well.
    const QString folders[] = {"/tmp/a/", "/tmp/a", "/", "/tmp//a/./b/../"};
    const QString names[] = {"a.tsb", "...", ".hidden", "a b.tsb", "caf\u00e9", ".", "..", "", "a/b", "a\\b",
                             "c:x", QStringLiteral("x\x01"), QStringLiteral("x\x7f"), "../x", "x/"};
    for (const QString &folder : folders)
        for (const QString &name : names)
            EXPECT_EQ(FileListImpl::JoinCachedName(folder, FileListImpl::CleanFolderBase(folder), name),
                      JoinInsideFolder(folder, name, false))
                << folder.toStdString() << " + " << name.toStdString();
}

// A listed name that is a link leading out of the folder is not part of it,
// whether it comes from a scan or from the cache.
TEST_F(FileListTest, LinksLeadingOutOfTheFolderAreNotListedOrLoaded)
{
    // A second temporary folder, so the link target truly lies outside the listed one.
    QTemporaryDir outside;
    MakeSingleBatchFile(outside.filePath("x.tsb"), 3);
    MakeSingleBatchFile(Path("in.tsb"), 4);
    ASSERT_TRUE(QFile::link(outside.filePath("x.tsb"), Path("out.tsb")));
    // A link whose target stays inside the folder is listed like a normal file.
    ASSERT_TRUE(QFile::link(Path("in.tsb"), Path("in-link.tsb")));
    TFileList list;
    list.SetFolder(Folder);
    list.Reconcile();
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.GetItem(i)->ShortName();
    // Sorted because the order of a scan is not what is tested here.
    names.sort();
    EXPECT_EQ(names, QStringList({"in-link.tsb", "in.tsb"}));

    // A cache that names the outside link: the entry does not load.
    WriteText(Path("cache.tsc"), "<?xml version=\"1.0\"?>\r\n<FileList>\r\n  <Data>\r\n    <File>\r\n"
                                 "      <FileType>1</FileType>\r\n      <FileName>out.tsb</FileName>\r\n"
                                 "    </File>\r\n  </Data>\r\n</FileList>\r\n");
    TFileList cached;
    cached.SetFolder(Folder);
    // The name itself is plain, so reading the cache accepts it. That the link leads outside is
    // noticed when the entry is loaded.
    ASSERT_EQ(cached.Count(), 1);
    EXPECT_FALSE(cached.GetItem(0)->Load());
    EXPECT_FALSE(cached.GetItem(0)->LoadHeader());
    EXPECT_NE(cached.GetItem(0)->LoadState, LoadStates::Header);
    // The scan does not list the link, so matching the cached entries with the disk removes this
    // one.
    cached.Reconcile();
    EXPECT_EQ(cached.IndexOf(Path("out.tsb"), FileTypes::Any), -1);
}

TEST_F(FileListTest, LoadAndSaveByType)
{
    MakeSingleBatchFile(Path("One.tsb"), 4);
    WriteText(Path("Broken.tsd"), "<Batches></Nope></Nope>");
    TFileList list;
    // An entry added by hand needs both its name and its type before Load, which picks the reader
    // by type.
    TFileItem *one = list.Add();
    one->FileName = Path("One.tsb");
    one->FileType = FileTypes::SingleBatch;
    ASSERT_TRUE(one->Load());
    EXPECT_EQ(one->LoadState, LoadStates::Loaded);
    EXPECT_EQ(one->Batch->Rows, 4);
    // The name of a single batch is that of its file without the extension.
    EXPECT_EQ(one->Batch->Name, "One");
    EXPECT_EQ(one->FileSize, FileSizeOf(Path("One.tsb")));
    // The load has stored the size and time found on disk, so the two agree.
    EXPECT_FALSE(one->HasChanged());

    // Nine rows instead of four, so the file read back below can only be the saved one.
    FillBatch(*one->Batch, 9);
    const std::int32_t before = one->ModifiedTime;
    ASSERT_TRUE(one->Save());
    // Save moves the old time here before it takes over the new one from disk.
    EXPECT_EQ(one->PreviousModifiedTime, before);
    EXPECT_EQ(one->FileSize, FileSizeOf(Path("One.tsb")));
    TBatchItem back;
    back.LoadFromFile(Path("One.tsb"));
    EXPECT_EQ(back.Rows, 9);

    TFileItem *broken = list.Add();
    broken->FileName = Path("Broken.tsd");
    broken->FileType = FileTypes::MultiBatch;
    // Damaged contents make Load return false rather than throw. The entry stays unknown, and the
    // refused Save below keeps an empty batch from replacing the file.
    EXPECT_FALSE(broken->Load());
    EXPECT_EQ(broken->LoadState, LoadStates::Unknown);
    EXPECT_FALSE(broken->Save()); // not loaded

    TFileItem *missing = list.Add();
    missing->FileName = Path("Missing.tsb");
    missing->FileType = FileTypes::SingleBatch;
    EXPECT_FALSE(missing->Load());
    // A missing file counts as changed, and UpdateFromDisk has nothing to update from.
    EXPECT_TRUE(missing->HasChanged());
    EXPECT_FALSE(missing->UpdateFromDisk());
}

TEST_F(FileListTest, UpdateFromDiskResetsChangedFiles)
{
    MakeSingleBatchFile(Path("a.tsb"), 2);
    TFileList list;
    // Fills the list straight from the disk, without a cache.
    ScanFolder(Folder, list);
    ASSERT_EQ(list.Count(), 1);
    TFileItem *item = list.GetItem(0);
    ASSERT_TRUE(item->Load());
    // The result tells that the file is there, not that it changed: it is true here, where the
    // loaded state is kept, and again below, where the rewritten file sets the state back to
    // unknown.
    EXPECT_TRUE(item->UpdateFromDisk());
    EXPECT_EQ(item->LoadState, LoadStates::Loaded);
    MakeSingleBatchFile(Path("a.tsb"), 20);
    EXPECT_TRUE(item->HasChanged());
    EXPECT_TRUE(item->UpdateFromDisk());
    EXPECT_EQ(item->LoadState, LoadStates::Unknown);
    EXPECT_EQ(item->FileSize, FileSizeOf(Path("a.tsb")));
    QFile::remove(Path("a.tsb"));
    // Refresh drops the entry whose file has been deleted.
    list.Refresh();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FileListTest, ListEditing)
{
    TFileList list;
    // The first and last paths are equal, so searching from the front finds 0 and from the back 3.
    // The third has the same bare name in another folder.
    const char *names[] = {"/d/a.tsb", "/d/b.tsd", "/e/a.tsb", "/d/a.tsb"};
    for (const char *n : names) {
        TFileItem *i = list.Add();
        i->FileName = n;
        i->FileType = FileTypeOf(false, n);
    }
    EXPECT_EQ(list.IndexOf("/d/a.tsb", 1), 0);
    EXPECT_EQ(list.LastIndexOf("/d/a.tsb", 6), 3);
    // The path exists but the type differs, and both have to match. The next check shows that
    // paths are compared with their case.
    EXPECT_EQ(list.IndexOf("/d/a.tsb", 4), -1);
    EXPECT_EQ(list.IndexOf("/D/a.tsb", 6), -1);
    TFileList copy;
    list.Dirty = true;
    // The dirty mark is copied too, while the copied entries belong to the new list.
    copy.Assign(list);
    EXPECT_TRUE(copy.Dirty);
    EXPECT_EQ(copy.Count(), 4);
    EXPECT_EQ(copy.GetItem(0)->Owner, &copy);
    // Compares the bare name in whatever folder, so three of the four entries go and b.tsd
    // remains.
    list.DeleteName("a.tsb");
    ASSERT_EQ(list.Count(), 1);
    // Compares the whole path and removes both entries that have it. The same name in /e stays,
    // and so does b.tsd until its type is deleted below.
    copy.DeletePath("/d/a.tsb");
    EXPECT_EQ(copy.Count(), 2);
    copy.DeleteType(4);
    EXPECT_EQ(copy.Count(), 1);
}

TEST_F(FileListTest, SortOrders)
{
    TFileList list;
    struct TEntry
    {
        const char *Name;
        int Readings;
        int Time;
    };
    // The names are chosen so that plain text order would fail: 10 has to come after 9, and
    // "batch" and "Batch" have to count as equal.
    const TEntry entries[] = {{"/d/Batch 10.tsb", 5, 3}, {"/d/batch 9.tsb", 50, 1},  {"/c/Batch 2.tsb", 7, 2},
                              {"/d/Sub", 0, 9},          {"/d/Batch 2.tsd", 1, 4}};
    for (const auto &e : entries) {
        TFileItem *i = list.Add();
        i->FileName = e.Name;
        i->FileType = FileTypeOf(QByteArray(e.Name).endsWith("Sub"), e.Name);
        i->Batch->Readings = e.Readings;
        i->ModifiedTime = e.Time;
        i->LoadState = LoadStates::Header;
    }
    auto order = [&list]() {
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.GetItem(i)->FileName;
        return names;
    };
    // By name: the type decides first, which puts the folder in front and the .tsd file last, and
    // then the name, with its digits read as a number. Direction 0 below gives the exact reverse.
    list.Sort(0, 1);
    EXPECT_EQ(order(), QStringList({"/d/Sub", "/c/Batch 2.tsb", "/d/batch 9.tsb", "/d/Batch 10.tsb", "/d/Batch 2.tsd"}));
    list.Sort(0, 0);
    EXPECT_EQ(order(), QStringList({"/d/Batch 2.tsd", "/d/Batch 10.tsb", "/d/batch 9.tsb", "/c/Batch 2.tsb", "/d/Sub"}));
    // By readings, but within a type: the .tsd file has just one reading and still comes after the
    // .tsb files with 5, 7 and 50.
    list.Sort(1, 1);
    EXPECT_EQ(order(), QStringList({"/d/Sub", "/d/Batch 10.tsb", "/c/Batch 2.tsb", "/d/batch 9.tsb", "/d/Batch 2.tsd"}));
    // By time, 1 to 9, without regard to the type, so the folder ends up last.
    list.Sort(2, 1);
    EXPECT_EQ(order(), QStringList({"/d/batch 9.tsb", "/c/Batch 2.tsb", "/d/Batch 10.tsb", "/d/Batch 2.tsd", "/d/Sub"}));
    // For these entries method 3 gives the same order as method 0.
    list.Sort(3, 1);
    EXPECT_EQ(order(), QStringList({"/d/Sub", "/c/Batch 2.tsb", "/d/batch 9.tsb", "/d/Batch 10.tsb", "/d/Batch 2.tsd"}));
    try {
        // The first number past the known methods.
        list.Sort(4, 1);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown sort method");
    }
}

// The first scan reads a single-batch file's count from its start; whatever
// the file, the count is the one a whole load gives, and a file whose start
// does not give it is loaded whole.
TEST_F(FileListTest, HeaderCountIsTheWholeLoadsCount)
{
    MakeSingleBatchFile(Path("plain.tsb"), 7);
    const QByteArray plain = ReadText(Path("plain.tsb"));
    const QByteArray field = "<Readings>7</Readings>";
    // If the writer's form changed, the replacements below would do nothing and the cases would
    // all test the same file.
    ASSERT_TRUE(plain.contains(field));
    QByteArray late = plain; // the count after the row lists
    late.replace(field, "");
    late.replace("</Batch>", QByteArray(field + "\r\n</Batch>"));
    QByteArray far = plain; // the count past the part of the file looked at
    far.replace("<Description></Description>", QByteArray("<Description>" + QByteArray(5000, 'd') + "</Description>"));
    QByteArray odd = plain; // a count that is no number
    odd.replace(field, "<Readings>7x</Readings>");
    struct TCase
    {
        const char *Name;
        QByteArray Bytes;
        int State; // after LoadHeader
    };
    MakeMultiBatchFile(Path("multi.tsd"), {2, 4});
    // The cut copy keeps 12 bytes of the field, "<Readings>7<". The digit is there but its end tag
    // is not, so neither way of reading may accept it. The late, far and odd copies are
    // well-formed enough for a whole load, which is why LoadHeader leaves them loaded.
    const TCase cases[] = {{"plain.tsb", plain, LoadStates::Header},
                           {"late.tsb", late, LoadStates::Loaded},
                           {"far.tsb", far, LoadStates::Loaded},
                           {"odd.tsb", odd, LoadStates::Loaded},
                           {"cut.tsb", plain.left(plain.indexOf(field) + 12), LoadStates::Unknown},
                           {"multi.tsd", ReadText(Path("multi.tsd")), LoadStates::Loaded}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // These two are already on disk, written by the fixture functions.
        if (QByteArray(c.Name) != "plain.tsb" && QByteArray(c.Name) != "multi.tsd")
            WriteText(Path(c.Name), c.Bytes);
        TFileItem header, whole;
        for (TFileItem *item : {&header, &whole}) {
            item->FileName = Path(c.Name);
            item->FileType = FileTypeOf(false, item->FileName);
            // A count that no file can give, so a reader that forgot to set it would be noticed.
            item->Batch->Readings = -5;
        }
        const bool read = header.LoadHeader();
        // Both ways have to agree on failure as well as on success.
        EXPECT_EQ(read, whole.Load());
        EXPECT_EQ(header.LoadState, c.State);
        EXPECT_EQ(header.Readings(), whole.Readings());
        // After a failed read the size, time and name have no agreed meaning, so they are not
        // compared.
        if (read) {
            EXPECT_EQ(header.FileSize, whole.FileSize);
            EXPECT_EQ(header.ModifiedTime, whole.ModifiedTime);
            EXPECT_EQ(header.Batch->Name, whole.Batch->Name);
        }
    }
    // A listing shows a header's name without making its batch.
    TFileItem fresh;
    fresh.FileName = Path("plain.tsb");
    fresh.FileType = FileTypes::SingleBatch;
    ASSERT_TRUE(fresh.LoadHeader());
    EXPECT_EQ(fresh.Batch.Name(), QStringLiteral("plain"));
    EXPECT_FALSE(fresh.Batch.IsMade());
    EXPECT_EQ(fresh.Batch->Name, QStringLiteral("plain"));
}

TEST_F(FileListTest, BatchFilesCombineAndSave)
{
    MakeSingleBatchFile(Path("A.tsb"), 3);
    MakeMultiBatchFile(Path("B.tsd"), {2, 4});
    TFileList list;
    list.SetFolder(Folder);
    list.Reconcile();
    // Puts A.tsb in front of B.tsd, which the checks on entry 0 below rely on.
    list.Sort(0, 1);
    for (int i = 0; i < list.Count(); ++i)
        ASSERT_TRUE(list.GetItem(i)->Load());
    WriteText(Path("ignored.txt"), "x");
    // An entry that is no batch file. It must add neither a batch nor a file to the combination.
    list.Add()->FileName = Path("ignored.txt");

    TBatchFile combined;
    // Returns true when the result comes from more than one file. One batch from A and two from B
    // make three.
    EXPECT_TRUE(combined.CombineFrom(list));
    EXPECT_EQ(combined.Batches->Count(), 3);
    EXPECT_TRUE(combined.Combined);
    // For a combination this holds 2, equal to the number of files, instead of a size in bytes,
    // and there is no file name.
    EXPECT_EQ(combined.FileSize, 2);
    EXPECT_EQ(combined.FileCount, 2);
    EXPECT_TRUE(combined.FileName.isEmpty());

    TFileList single;
    single.Add()->Assign(list.GetItem(0));
    TBatchFile one;
    // A single file is not a combination, so its name, size and date are taken over.
    EXPECT_FALSE(one.CombineFrom(single));
    EXPECT_FALSE(one.Combined);
    EXPECT_EQ(one.FileName, Path("A.tsb"));
    EXPECT_EQ(one.FileSize, FileSizeOf(Path("A.tsb")));
    EXPECT_EQ(one.FileDate, FileDateOf(Path("A.tsb")));
    EXPECT_TRUE(one.Differs(combined));

    TBatchFile copy;
    copy.Assign(&combined);
    // A copy equals its source, whereas the single file above differs from it.
    EXPECT_FALSE(copy.Differs(combined));
    EXPECT_EQ(copy.Batches->Count(), 3);

    TBatchFile bad;
    bad.FileName = Path("x.txt");
    // With a batch present the extension is what makes Save fail.
    bad.Batches->Add();
    try {
        bad.Save();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown batch file type");
    }
    TBatchFile empty;
    EXPECT_THROW(empty.FirstBatch(), Exception);

    TBatchFile loaded;
    loaded.LoadFromFile(Path("B.tsd"));
    EXPECT_EQ(loaded.Batches->Count(), 2);
    EXPECT_EQ(loaded.FileCount, 1);
    // Deleting one of the two batches before the save makes the result differ from the file that
    // was loaded.
    loaded.Batches->Delete(0);
    loaded.Save();
    TBatchFile back;
    back.LoadFromFile(Path("B.tsd"));
    EXPECT_EQ(back.Batches->Count(), 1);
    EXPECT_EQ(back.FileSize, FileSizeOf(Path("B.tsd")));

    TBatchFile picked;
    // Takes the batches of a loaded entry directly, without reading the file again.
    picked.SelectBatches("B", *list.GetItem(list.IndexOf(Path("B.tsd"), 4))->Batches());
    EXPECT_EQ(picked.Batches->Count(), 2);
}

TEST_F(FileListTest, CombinedBatchesShareTheFirstPicture)
{
    QImage image(4, 4, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // QImage can save only to a device that is open; the bytes land in jpeg.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPG"));
    {
        TBatchList l;
        FillBatch(*l.Add(), 2);
        FillBatch(*l.Add(), 3);
        // Only the first batch gets the picture, and the second is left to inherit it when the
        // files are combined.
        l.GetItem(0)->Picture->LoadJpegFromBytes(jpeg);
        l.SaveToFile(Path("P.tsd"), false);
    }
    MakeSingleBatchFile(Path("S.tsb"), 4);
    // Copied from a list that stays, or taken from one that is let go: the
    // same batches either way, the first picture on each of a file's batches.
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "copied");
        TFileList list;
        for (const char *name : {"P.tsd", "S.tsb"}) {
            TFileItem *item = list.Add();
            item->FileName = Path(name);
            item->FileType = FileTypeOf(false, item->FileName);
            ASSERT_TRUE(item->Load());
        }
        const TFileItem *multi = list.GetItem(0);
        ASSERT_TRUE(multi->Batches()->GetItem(0)->Picture->HasPicture());
        // Loading does not spread the picture, so finding it on the second batch later is the work
        // of CombineFrom.
        EXPECT_FALSE(multi->Batches()->GetItem(1)->Picture->HasPicture()); // only the first carries it on disk
        TBatchFile combined;
        if (take)
            combined.CombineFrom(std::move(list));
        else
            combined.CombineFrom(list);
        ASSERT_EQ(combined.Batches->Count(), 3);
        EXPECT_TRUE(combined.Combined);
        EXPECT_EQ(combined.FileCount, 2);
        const TBatchList &b = *combined.Batches;
        // Rows 2 and 3 come from the first file and 4 from the second, which proves the order of
        // the list was kept.
        EXPECT_EQ(std::vector<int>({b.GetItem(0)->Rows, b.GetItem(1)->Rows, b.GetItem(2)->Rows}), std::vector<int>({2, 3, 4}));
        EXPECT_TRUE(b.GetItem(0)->Picture->HasPicture());
        EXPECT_TRUE(b.GetItem(1)->Picture->HasPicture());
        // The picture is shared within its own file and does not reach the batch of the other one.
        EXPECT_FALSE(b.GetItem(2)->Picture->HasPicture());
        EXPECT_EQ(b.GetItem(2)->Name, QStringLiteral("S"));
        // Reads the file anew as a reference, because in the second pass the list has given its
        // batches away.
        TBatchFile fresh;
        fresh.LoadFromFile(Path("P.tsd"));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(b.GetItem(1)->GetReading(row), fresh.Batches->GetItem(1)->GetReading(row));
        // Checked for the copied list alone, as the contents of a list that was moved from are not
        // to be relied on.
        if (!take) // a copy leaves the list whole
            EXPECT_EQ(list.GetItem(1)->Batch->Rows, 4);
    }
}

TEST_F(FileListTest, FileItemFromBatchFile)
{
    MakeMultiBatchFile(Path("M.tsd"), {5, 12, 7});
    TBatchFile file;
    file.LoadFromFile(Path("M.tsd"));
    struct TCase
    {
        int State;
        int Batches;
    };
    // The state set before Assign decides what is copied: a loaded entry gets all three batches
    // and a header entry none. The largest count, 12, is taken in both cases.
    for (const TCase c : {TCase{LoadStates::Loaded, 3}, TCase{LoadStates::Header, 0}}) {
        TFileItem item;
        item.FileType = FileTypes::MultiBatch;
        item.LoadState = static_cast<std::uint8_t>(c.State);
        item.Assign(&file);
        EXPECT_EQ(item.FileName, Path("M.tsd"));
        EXPECT_EQ(item.ModifiedTime, file.FileDate);
        EXPECT_EQ(item.Batch->Readings, 12);
        EXPECT_EQ(item.Batches()->Count(), c.Batches);
    }
    // A typed pointer is needed, since Assign also takes a TBatchFile and a bare nullptr would not
    // say which is meant.
    TFileItem *none = nullptr;
    TFileItem target;
    EXPECT_THROW(target.Assign(none), Exception);
}

// A stand-in report model: the folder code holds it only through the interface.
class TFakeReport : public TFileReport
{
public:
    // Anything that does not start with "report" throws, which gives the tests a damaged report
    // file.
    void LoadFromFile(const QString &fileName) override
    {
        Text = ReadText(fileName);
        if (!Text.startsWith("report"))
            throw Exception("not a report");
    }
    void SaveToFile(const QString &fileName) override { WriteText(fileName, Text); }
    // A report of another type leaves the text as it is.
    void Assign(const TFileReport &source) override
    {
        if (const auto *r = dynamic_cast<const TFakeReport *>(&source))
            Text = r->Text;
    }
    QByteArray Text;
};

TEST_F(FileListTest, ReportsThroughTheInterface)
{
    WriteText(Path("r.tsr"), "report 1");
    WriteText(Path("bad.tsr"), "garbage");
    TFileItem item;
    item.FileName = Path("r.tsr");
    item.FileType = FileTypes::Report;
    // Without a factory no report object can be made, so loading fails although the file is there.
    EXPECT_FALSE(item.Load()); // no report model installed
    // The factory is global, so it is cleared again at the end of the test for the tests that
    // follow.
    SetFileReportFactory([] { return std::make_unique<TFakeReport>(); });
    ASSERT_TRUE(item.Load());
    EXPECT_EQ(item.LoadState, LoadStates::Loaded);
    TFileItem copy;
    copy.Assign(&item);
    ASSERT_NE(copy.Report, nullptr);
    // The cast is valid because the factory installed above makes nothing but TFakeReport objects.
    EXPECT_EQ(static_cast<TFakeReport *>(copy.Report.get())->Text, "report 1");
    static_cast<TFakeReport *>(copy.Report.get())->Text = "report 2";
    // The copy gets its own name before the save, so r.tsr is not written over.
    copy.FileName = Path("r2.tsr");
    EXPECT_TRUE(copy.Save());
    EXPECT_EQ(ReadText(Path("r2.tsr")), "report 2");
    TFileItem bad;
    bad.FileName = Path("bad.tsr");
    bad.FileType = FileTypes::Report;
    // The exception thrown by the report is turned into a false result.
    EXPECT_FALSE(bad.Load());
    SetFileReportFactory({});
}

// Entries added to a sorted list go where a whole sort would put them, in
// every order; each entry's new place is told.
TEST(FileListMerge, TheTailGoesWhereASortPutsIt)
{
    const auto item = [](TFileList &list, const char *path, std::uint8_t type, int time) {
        TFileItem *entry = list.Add();
        entry->FileName = QString::fromLatin1(path);
        entry->FileType = type;
        entry->ModifiedTime = time;
    };
    // The entries hold ties on purpose: two files share the name a.txt in different folders, and
    // two have the time 5.
    const auto fill = [&](TFileList &list) {
        item(list, "/d/b 10.txt", FileTypes::Other, 5);
        item(list, "/d/x/a.txt", FileTypes::Other, 9);
        item(list, "/d/Sub", FileTypes::Folder, 1);
        item(list, "/d/b 9.txt", FileTypes::Other, 7);
        item(list, "/d/y/a.txt", FileTypes::Other, 2);
        item(list, "/d/c.txt", FileTypes::Other, 5);
        item(list, "/d/A.txt", FileTypes::Other, 3);
    };
    const auto names = [](const TFileList &list) {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetItem(i)->FileName;
        return out;
    };
    for (const int method : {0, 2, 3}) {
        for (const int direction : {1, -1}) {
            // The first index of the tail. With seven entries, 0 means that everything is tail and
            // 7 that the tail is empty.
            for (const int first : {0, 1, 3, 7}) {
                SCOPED_TRACE(testing::Message() << "method " << method << " direction " << direction << " first " << first);
                TFileList whole;
                fill(whole);
                whole.Sort(method, direction);
                TFileList merged;
                fill(merged);
                // The head sorted, the tail sorted, as the pane holds them.
                TFileList head, tail;
                // Splits the unsorted entries, so both parts hold a mix and the merge has to
                // interleave them.
                for (int i = 0; i < merged.Count(); ++i)
                    (i < first ? head : tail).Add()->Assign(merged.GetItem(i));
                head.Sort(method, direction);
                tail.Sort(method, direction);
                // Rebuilds the list as the sorted head followed by the sorted tail, which is the
                // state MergeTail expects.
                merged.Clear();
                for (const TFileList *part : {&head, &tail})
                    for (int i = 0; i < part->Count(); ++i)
                        merged.Add()->Assign(part->GetItem(i));
                const QStringList before = names(merged);
                std::vector<int> newIndex;
                // Fills newIndex with the new place of each old one. By rising time with first 3,
                // the head is Sub 1, b 10 5, x/a 9 and the tail starts with y/a 2. Old place 0
                // stays 0, place 2 moves to 6 and place 3 to 1.
                merged.MergeTail(first, method, direction, newIndex);
                EXPECT_EQ(names(merged), names(whole));
                // Fatal, because the loop below uses the old places as indexes into this vector.
                ASSERT_EQ(newIndex.size(), std::size_t(before.size()));
                for (int i = 0; i < before.size(); ++i)
                    EXPECT_EQ(merged.GetItem(newIndex[std::size_t(i)])->FileName, before[i]) << i;
            }
        }
    }
}

} // namespace FileListTests
