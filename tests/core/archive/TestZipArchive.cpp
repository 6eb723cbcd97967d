// ZIP archives: written ones are read by Info-ZIP and Python's zipfile, ones
// written by those restore here, and bad or hostile archives never restore
// as if whole or outside their folder.
#include "core/archive/UnitThreadArchive.h"
#include "core/archive/UnitThreadRestore.h"
#include "core/archive/UnitZippit.h"
#include "tests/common/TestExternalTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestExternalTools;

namespace ZipArchiveTests {

// Writes one test file and creates the folders it needs, so a test can name a deep path without
// preparing it. A failed ASSERT ends only this helper: the failure is recorded, but the calling
// test goes on.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives an empty array for a file that is missing or cannot be opened, so a comparison with
// non-empty expected content fails by itself.
QByteArray ReadZipTest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Relative path -> content ("/" for folders) of everything below root.
std::map<QString, QByteArray> Tree(const QString &root)
{
    std::map<QString, QByteArray> out;
    // Hidden and System bring in dot files and broken links, so a stray leftover shows up in a
    // comparison. Linked folders are listed but not entered, since FollowSymlinks is not set. A
    // root that does not exist gives an empty map.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        out[rel] = it.fileInfo().isDir() ? QByteArray("/") : ReadZipTest(path);
    }
    return out;
}

// Makes the same n bytes for the same seed each time, so a test can call it again for the expected
// content instead of keeping a copy. A longer run with the same seed starts with the same bytes as
// a shorter one.
QByteArray Pseudo(int n, int seed)
{
    QByteArray b;
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on; a signed type would
    // overflow. Multiplying by an odd number gives each seed a start value of its own.
    std::uint32_t x = std::uint32_t(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Uses bits 16 to 18 of the state, as the low bits of such a generator repeat quickly.
        // Seed 0 starts at x = 1, the first step gives 1103527590, shifted 16838, modulo 8 is 6,
        // so the first letter is 'G'.
        b.append(char('A' + (x >> 16) % 8)); // compressible, not trivially
    }
    return b;
}

// A small tree with names that need OEM 850 and a cache at two levels.
void MakeSiteTree(const QString &parent)
{
    // Besides ordinary files the tree holds two edge cases: a file of zero bytes, and the folder
    // Leer, which has nothing in it and so survives only if folders get entries of their own.
    Write(parent + "/Site A/Batch 1.tsb", Pseudo(5000, 1));
    Write(parent + "/Site A/Fläche µ ½.tsd", Pseudo(20000, 2));
    Write(parent + "/Site A/cache.tsc", "cache");
    Write(parent + "/Site A/Sub/Ölprüfung.tsb", Pseudo(300, 3));
    Write(parent + "/Site A/Sub/CACHE.TSC", "cache");
    Write(parent + "/Site A/Sub/empty.tse", "");
    QDir().mkpath(parent + "/Site A/Sub/Leer");
}

// Builds the list that a user's choice would give, from pairs of path and "is a folder". Whatever
// its extension, a path that is not a folder gets the type SingleBatch.
std::unique_ptr<TFileList> ChosenList(std::initializer_list<std::pair<QString, bool>> entries)
{
    auto list = std::make_unique<TFileList>();
    for (const auto &[path, folder] : entries) {
        TFileItem *item = list->Add();
        item->FileName = path;
        item->FileType = folder ? FileTypes::Folder : FileTypes::SingleBatch;
    }
    return list;
}
// The list is a temporary that ends with the full expression. In a declaration such as
// "TThreadArchive thread(zip, Chosen(...), base);" it is already gone when the thread is started.
// The macro is variadic because the preprocessor splits braced lists at their commas.
#define Chosen(...) (*ChosenList(__VA_ARGS__))

// Runs a thread to its end from the test's (main) thread, serving its calls.
template <typename T>
TZipThreadResult RunToEnd(T &thread)
{
    // The thread object belongs to the caller, usually as a local variable, and its result, error
    // text and skipped entries are read after the run. If it freed itself at the end, those reads
    // and its destructor would touch a dead object.
    thread.SetFreeOnTerminate(false);
    thread.Start();
    thread.WaitFor();
    return thread.Result();
}

// Returns a null string on success and otherwise a text that starts with "not completed: ". The
// prefix keeps a stopped run, or a failure with no error text, from looking like success when
// compared with QString().
QString Archive(const QString &zip, const QString &base, const TFileList &list)
{
    TThreadArchive thread(zip, list, base);
    const TZipThreadResult r = RunToEnd(thread);
    return r == TZipThreadResult::Completed ? QString() : QStringLiteral("not completed: ") + thread.ErrorText();
}

// Holds what a restore reported, taken out of the thread so that it outlives the thread object,
// which is local to Restore.
struct TRestoreOutcome
{
    TZipThreadResult Result;
    QString Error;
    QStringList Skipped;
};

TRestoreOutcome Restore(const QString &zip, const QString &dest)
{
    TThreadRestore thread(zip, dest);
    const TZipThreadResult r = RunToEnd(thread);
    return {r, thread.ErrorText(), thread.SkippedEntries()};
}

// Writes an archive with Python's zipfile: entries as (name, data) pairs in
// a Python literal; names are taken as given.
void PythonZip(const QString &zip, const QString &entriesLiteral, const QString &options = QString())
{
    // The options text is placed directly after ZIP_DEFLATED, so it has to bring its own leading
    // comma. Entries are nevertheless stored uncompressed, because writestr follows the ZipInfo it
    // is given, whose default method is ZIP_STORED. Both placeholders are filled by one arg call,
    // so a "%1" inside the entries would not be replaced again.
    const TToolResult r = RunPython(
        {"zipfile"},
        QStringLiteral("import sys, zipfile\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED%1) as z:\n"
                       "    for n, d in %2:\n"
                       "        z.writestr(zipfile.ZipInfo(n), d)\n")
            .arg(options, entriesLiteral),
        {zip});
    ASSERT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
}

} // namespace ZipArchiveTests

using namespace ZipArchiveTests;

// Takes one archive through three readers: Python checks names, order and header fields, unzip
// checks integrity, and both the restore thread and Python unpack it for comparison with the
// source tree.
TEST(ZipArchive, TreeArchivedInOrderReadByInfoZipAndPythonRestoresIdentical)
{
    QTemporaryDir tmp;
    const QString data = tmp.path() + "/Data";
    MakeSiteTree(data);
    Write(data + "/Loose.tsb", Pseudo(100, 9));
    const QString zip = tmp.path() + "/site.zip";
    // The base folder is Data, so names start at "Site A/" and not at the temporary folder. The
    // list mixes a folder with a single file to show that both follow the order of the choice.
    ASSERT_EQ(Archive(zip, data + "/", Chosen({{data + "/Site A", true}, {data + "/Loose.tsb", false}})), QString());

    // Entry order: the folder, its files, then each sub-folder and its files;
    // no folder cache at any level. Names in OEM 850, read back as such.
    const TToolResult names = RunPython(
        {"zipfile"},
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], metadata_encoding='cp850')\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist(): print(i.filename, i.compress_type, i.external_attr, i.flag_bits, sep='|')\n",
        {zip});
    // Also covers the assert in the script: testzip reads every entry and checks its CRC, and a
    // bad one ends Python with a non-zero exit code.
    ASSERT_EQ(names.ExitCode, 0) << names.Describe().toStdString();
    // Each line reads name|method|external attributes|flags. Folders are stored (0) with the
    // MS-DOS directory attribute 16, and files are deflated (8), even the empty one. Flags of 0
    // mean that neither the UTF-8 bit nor the data descriptor bit is set, so readers take the
    // names as an OEM code page.
    EXPECT_EQ(QString::fromUtf8(names.Out).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Site A/|0|16|0", "Site A/Batch 1.tsb|8|0|0", "Site A/Fläche µ ½.tsd|8|0|0",
                           "Site A/Sub/|0|16|0", "Site A/Sub/empty.tse|8|0|0", "Site A/Sub/Ölprüfung.tsb|8|0|0",
                           "Site A/Sub/Leer/|0|16|0", "Loose.tsb|8|0|0"}));

    const QString unzip = FindTool("unzip");
    ASSERT_FALSE(unzip.isEmpty()) << "unzip (scripts/setup.sh installs it)";
    const TToolResult tested = RunTool(unzip, {"-t", zip});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Describe().toStdString();
    EXPECT_TRUE(tested.Out.contains("No errors detected")) << tested.Describe().toStdString();

    // Ours restores the same tree, caches left out.
    const QString back = tmp.path() + "/back";
    const TRestoreOutcome ours = Restore(zip, back);
    ASSERT_EQ(ours.Result, TZipThreadResult::Completed) << ours.Error.toStdString();
    // Starts from the full source tree and takes out just the two caches, so everything else must
    // come back, including the empty file and the empty folder.
    auto expected = Tree(data);
    expected.erase("Site A/cache.tsc");
    // The upper-case name shows that caches are recognised whatever their case.
    expected.erase("Site A/Sub/CACHE.TSC");
    EXPECT_EQ(Tree(back), expected);

    // Python restores the same tree from our archive too.
    const QString py = tmp.path() + "/py";
    const TToolResult extracted = RunPython(
        {"zipfile"}, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], metadata_encoding='cp850').extractall(sys.argv[2])\n",
        {zip, py});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Describe().toStdString();
    EXPECT_EQ(Tree(py), expected);

    // File dates survive the round trip (DOS dates: two-second steps).
    const QFileInfo src(data + "/Site A/Batch 1.tsb"), dst(back + "/Site A/Batch 1.tsb");
    // A DOS time keeps seconds divided by two, so an odd second cannot come back exactly. The
    // difference is taken as an absolute value because the test does not fix a rounding direction.
    EXPECT_LE(std::abs(src.lastModified().secsTo(dst.lastModified())), 2);
}

// Tests the opposite direction: archives made by other tools, with their own header fields and
// name encodings, go through our restore.
TEST(ZipArchive, ArchivesOfInfoZipAndPythonRestore)
{
    QTemporaryDir tmp;
    MakeSiteTree(tmp.path() + "/src");
    const QString zipTool = FindTool("zip");
    ASSERT_FALSE(zipTool.isEmpty()) << "zip (scripts/setup.sh installs it)";
    QProcess p;
    // zip stores the path as it is given, so it runs inside src with the relative name "Site A".
    // The entries then match paths relative to src.
    p.setWorkingDirectory(tmp.path() + "/src");
    p.start(zipTool, {"-q", "-r", tmp.path() + "/infozip.zip", "Site A"});
    // The limit is 30 seconds. The call also returns false if the tool could not be started, so
    // the exit code below is read only after a finished run.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const TRestoreOutcome r = Restore(tmp.path() + "/infozip.zip", tmp.path() + "/back");
    ASSERT_EQ(r.Result, TZipThreadResult::Completed) << r.Error.toStdString();
    // The full source tree is expected, caches included: they are left out when archiving, not
    // when restoring.
    EXPECT_EQ(Tree(tmp.path() + "/back"), Tree(tmp.path() + "/src"));

    // Python writes the name flagged UTF-8 when it is not ASCII; stored too.
    PythonZip(tmp.path() + "/py.zip", "[('Ströme/€ 1.tsb', b'euro'), ('a.tsb', b'x' * 70000)]");
    const TRestoreOutcome r2 = Restore(tmp.path() + "/py.zip", tmp.path() + "/back2");
    ASSERT_EQ(r2.Result, TZipThreadResult::Completed) << r2.Error.toStdString();
    // The archive has no entry for the folder "Ströme", so restore has to create it from the
    // file's path.
    EXPECT_EQ(ReadZipTest(tmp.path() + "/back2/Ströme/€ 1.tsb"), QByteArray("euro"));
    // 70000 bytes is more than a 16-bit length can express (65535), so the entry cannot pass
    // through such a field or a single stored deflate block.
    EXPECT_EQ(ReadZipTest(tmp.path() + "/back2/a.tsb"), QByteArray(70000, 'x'));
}

// Neither the CJK characters nor the euro sign exist in OEM 850, so such a name can survive only
// as UTF-8.
TEST(ZipArchive, NamesOutsideOem850ArchiveAsFlaggedUtf8AndRoundTrip)
{
    QTemporaryDir tmp;
    Write(tmp.path() + "/d/測定 €.tsb", "cjk");
    TZippit zip;
    zip.BaseFolder = tmp.path() + "/d/";
    zip.AddByMask(tmp.path() + "/d/*.*", false);
    ASSERT_TRUE(zip.SaveToFile(tmp.path() + "/u.zip"));
    const TToolResult names = RunPython({"zipfile"},
                                        "import sys, zipfile\nprint([i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()])\n",
                                        {tmp.path() + "/u.zip"});
    // The script passes no metadata_encoding, so Python decodes as UTF-8 only where the entry's
    // flag says so and as cp437 otherwise. The right name therefore proves the flag as well as the
    // bytes. The folder entry keeps its name 'd/' although it is the base folder, while the file's
    // name is relative to it.
    EXPECT_EQ(QString::fromUtf8(names.Out).trimmed(), QStringLiteral("['d/', '測定 €.tsb']"))
        << names.Describe().toStdString();
    TZipFile back;
    ASSERT_TRUE(back.ExtractAll(tmp.path() + "/u.zip", tmp.path() + "/back"));
    EXPECT_EQ(ReadZipTest(tmp.path() + "/back/測定 €.tsb"), QByteArray("cjk"));
}

// Checks the rule for names on its own first, then through a whole restore, where refused entries
// must not stop the others.
TEST(ZipArchive, EntryNamesThatLeaveTheDestinationAreRefused)
{
    // A backslash counts as a separator and comes out as a slash, and a folder's closing slash is
    // dropped: "Site A\Sub\b.tsb" becomes "Site A/Sub/b.tsb" and "Site A/" becomes "Site A".
    struct TCase
    {
        const char *Name;
        const char *Relative; // empty: refused
    } cases[] = {
        {"Site A/Batch 1.tsb", "Site A/Batch 1.tsb"},
        {"Site A\\Sub\\b.tsb", "Site A/Sub/b.tsb"},
        {"Site A/", "Site A"},
        {"..\\x.tsb", ""},
        {"../x.tsb", ""},
        {"a/../../x.tsb", ""},
        {"a\\..\\b.tsb", ""},
        {"C:\\x.tsb", ""},
        {"C:x.tsb", ""},
        {"a/C:/x.tsb", ""},
        {"/etc/x.tsb", ""},
        {"\\x.tsb", ""},
        {"\\\\server\\share\\x.tsb", ""},
        {"a//b.tsb", ""},
        {"./a.tsb", ""},
        {"", ""},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(SafeRelativeEntryPath(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Relative)) << c.Name;

    // End to end: hostile entries are left out and listed, the rest restores.
    QTemporaryDir tmp;
    // The backslashes pass through two string literals, C++ and then Python, so four in the source
    // are one in the entry name.
    const QString zip = tmp.path() + "/evil.zip";
    PythonZip(zip, "[('../escape1.tsb', b'1'), ('..\\\\escape2.tsb', b'2'), ('/tmp/escape3.tsb', b'3'),"
                   " ('C:\\\\escape4.tsb', b'4'), ('ok/fine.tsb', b'ok'), ('ok/../../escape5.tsb', b'5')]");
    // The destination lies one level below "in", so that an entry climbing one folder up would
    // land in "in", where the tree comparison below sees it.
    const QString dest = tmp.path() + "/in/dest";
    const TRestoreOutcome r = Restore(zip, dest);
    EXPECT_EQ(r.Result, TZipThreadResult::Completed) << r.Error.toStdString();
    // Skipped entries are reported in archive order under the names they have in the archive, with
    // backslashes unconverted. They do not change the result, which is still Completed.
    EXPECT_EQ(r.Skipped, (QStringList{"../escape1.tsb", "..\\escape2.tsb", "/tmp/escape3.tsb", "C:\\escape4.tsb",
                                      "ok/../../escape5.tsb"}));
    EXPECT_EQ(Tree(tmp.path() + "/in"), (std::map<QString, QByteArray>{
                                            {"dest", "/"}, {"dest/ok", "/"}, {"dest/ok/fine.tsb", "ok"}}));
    // The absolute name points outside the temporary folder, which the tree comparison does not
    // cover, so it needs a check of its own.
    EXPECT_FALSE(QFile::exists("/tmp/escape3.tsb"));
}

// Covers both ways a link can redirect a write: a linked folder on the path to the file, and a
// link standing where the file itself should go. The first is skipped, the second replaced.
TEST(ZipArchive, RestoreNeverWritesThroughASymbolicLink)
{
    QTemporaryDir tmp;
    const QString outside = tmp.path() + "/outside";
    QDir().mkpath(outside);
    Write(outside + "/victim.tsb", "precious");
    const QString dest = tmp.path() + "/dest";
    QDir().mkpath(dest);
    // "linked" leads to a folder outside the destination. The zero result is asserted because
    // without the links the test would pass without testing anything.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + "/linked").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/victim.tsb").constData(),
                        QFile::encodeName(dest + "/victim.tsb").constData()),
              0);

    const QString zip = tmp.path() + "/l.zip";
    PythonZip(zip, "[('linked/new.tsb', b'through'), ('linked/victim.tsb', b'through'), ('victim.tsb', b'fresh')]");
    const TRestoreOutcome r = Restore(zip, dest);
    EXPECT_EQ(r.Result, TZipThreadResult::Completed) << r.Error.toStdString();
    // Both entries below the linked folder are skipped, the one that would create a file there as
    // well as the one that would overwrite one.
    EXPECT_EQ(r.Skipped, (QStringList{"linked/new.tsb", "linked/victim.tsb"}));
    // The folder behind the link is untouched; the link at the file's place
    // was replaced by a file of its own, its target kept.
    EXPECT_EQ(Tree(outside), (std::map<QString, QByteArray>{{"victim.tsb", "precious"}}));
    EXPECT_FALSE(QFileInfo(dest + "/victim.tsb").isSymLink());
    EXPECT_EQ(ReadZipTest(dest + "/victim.tsb"), QByteArray("fresh"));
}

// Names of the entries of an archive as Python's zipfile reads them.
QStringList EntryNames(const QString &zip)
{
    // The cp850 encoding applies only to entries without the UTF-8 flag. The assert on testzip
    // means that every use of this helper also verifies the CRC of all entries.
    const TToolResult r = RunPython({"zipfile"},
                                    "import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1], metadata_encoding='cp850')\n"
                                    "assert z.testzip() is None\n"
                                    "for i in z.infolist(): print(i.filename)\n",
                                    {zip});
    // EXPECT rather than ASSERT, because ASSERT needs a void function. After a failed run the
    // returned list holds whatever was printed, usually nothing.
    EXPECT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
    return QString::fromUtf8(r.Out).split('\n', Qt::SkipEmptyParts);
}

// A file outside the base folder is stored under its plain name, never under
// a name that climbs out of the folder the archive is restored into.
TEST(ZipArchive, FilesOutsideTheBaseFolderNeverClimbOutOfIt)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    for (const char *f : {"/Data/In/a.tsb", "/Data/In/e.tsb", "/Other/b.tsb", "/c.tsb", "/Data2/d.tsb"})
        Write(t + f, f);
    // The base folder is tried with and without its closing slash, and both must give the same
    // names.
    for (const QString &base : QStringList{t + "/Data/", t + "/Data"}) {
        SCOPED_TRACE(base.toStdString());
        TZipFile zip;
        zip.BaseFolder = base;
        zip.AddFile(t + "/Data/In/a.tsb", 0);
        // This path leaves the base folder and comes back into it. It has to be resolved before it
        // is compared, so that it is stored as "In/e.tsb" without any "..".
        zip.AddFile(t + "/Data/../Data/In/e.tsb", 0);
        zip.AddFile(t + "/Other/b.tsb", 0);
        zip.AddFile(t + "/Other/", 0);
        zip.AddFile(t + "/c.tsb", 0);
        // "/Data" is a textual prefix of "/Data2/d.tsb" although the file is not below it.
        // Comparing characters alone would give the name "2/d.tsb"; the expected one is "d.tsb".
        zip.AddFile(t + "/Data2/d.tsb", 0);
        const QString archive = t + "/out.zip";
        ASSERT_TRUE(zip.SaveToFile(archive));
        EXPECT_EQ(EntryNames(archive), (QStringList{"In/a.tsb", "In/e.tsb", "b.tsb", "Other/", "c.tsb", "d.tsb"}));

        // Restored by another reader, everything stays below the destination.
        const TToolResult extracted = RunPython(
            {"zipfile"}, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n",
            {archive, t + "/r/dest"});
        ASSERT_EQ(extracted.ExitCode, 0) << extracted.Describe().toStdString();
        // The tree of r holds the destination itself plus its content, here 7 entries, so 8 in
        // all. Anything that landed beside the destination would raise the count.
        EXPECT_EQ(Tree(t + "/r").size(), Tree(t + "/r/dest").size() + 1) << "only the destination below r";
        // Clears the extracted files so that the second base folder is judged on its own output.
        QDir(t + "/r").removeRecursively();
    }
}

// A link to a file is never read through: the archive leaves it out and
// lists it, so a link in a data folder cannot bring a file from elsewhere
// into an archive. Links to folders are not entered.
TEST(ZipArchive, FileLinksAreLeftOutAndListed)
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    const QString site = t + "/Data/Site";
    Write(site + "/a.tsb", "inside");
    Write(t + "/secret.tsb", "outside content");
    Write(t + "/Elsewhere/deep.tsb", "outside folder");
    // Takes the target first and the place of the link second, as symlink does, and returns its
    // result, which is 0 on success.
    const auto link = [](const QString &target, const QString &at) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData());
    };
    ASSERT_EQ(link(t + "/secret.tsb", site + "/out.tsb"), 0);
    // A relative target is resolved from the link's own folder, so this one points to a file that
    // is archived anyway. It is left out all the same: the rule does not depend on where a link
    // leads.
    ASSERT_EQ(link("a.tsb", site + "/in.tsb"), 0);
    ASSERT_EQ(link(t + "/gone.tsb", site + "/dangling.tsb"), 0);
    // A link to a folder is treated differently from a link to a file: it gets no entry and does
    // not appear among the skipped ones either.
    ASSERT_EQ(link(t + "/Elsewhere", site + "/Folder"), 0);
    // This link is chosen directly instead of being found while listing a folder, so the rule is
    // tested on both ways in.
    ASSERT_EQ(link(t + "/secret.tsb", t + "/Data/chosen.tsb"), 0);

    const QString zip = t + "/site.zip";
    TThreadArchive thread(zip, Chosen({{site, true}, {t + "/Data/chosen.tsb", false}}), t + "/Data/");
    ASSERT_EQ(RunToEnd(thread), TZipThreadResult::Completed) << thread.ErrorText().toStdString();
    QStringList skipped = thread.SkippedEntries();
    // Sorted so that the comparison does not depend on the order of reporting. Upper case sorts
    // before lower case, which puts the paths below "Site" ahead of "chosen.tsb".
    skipped.sort();
    EXPECT_EQ(skipped.join('|').toStdString(),
              QStringList({site + "/dangling.tsb", site + "/in.tsb", site + "/out.tsb", t + "/Data/chosen.tsb"})
                  .join('|')
                  .toStdString());
    EXPECT_EQ(EntryNames(zip), (QStringList{"Site/", "Site/a.tsb"}));
    EXPECT_FALSE(ReadZipTest(zip).contains("outside")) << "no outside content, not even compressed alike";
    const TToolResult tested = RunTool(FindTool("unzip"), {"-t", zip});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Describe().toStdString();
}

// Many files are read and compressed ahead of the writer on several
// threads: the entries still come in the listed order with their own data, a
// link among them is still left out, and a file that went away after the
// listing fails the archive at that file, leaving the previous one.
TEST(ZipArchive, ManyFilesKeepTheirOrderAndData)
{
    QTemporaryDir tmp;
    const QString d = tmp.path() + "/Data/";
    QStringList expected{"Data/"};
    for (int i = 0; i < 60; ++i) {
        // Padded to three digits, so that sorting by name equals counting: without it "10" would
        // come before "2".
        const QString name = QStringLiteral("%1.tsb").arg(i, 3, 10, QLatin1Char('0'));
        // Sizes grow from 3000 to 61823 bytes and each file has a seed of its own. Entries thus
        // take different times to compress, and data that ended up under another name would be
        // noticed.
        Write(d + name, Pseudo(3000 + 997 * i, 100 + i));
        expected << "Data/" + name;
    }
    // The name sorts directly after "031.tsb", which puts the link in the middle of the run and
    // not at an end where a gap in the order could go unseen.
    ASSERT_EQ(::symlink(QFile::encodeName(d + "007.tsb").constData(), QFile::encodeName(d + "031.tsb.lnk").constData()),
              0);
    const QString zip = tmp.path() + "/many.zip";
    TZippit z;
    z.BaseFolder = tmp.path() + "/";
    z.AddByMask(d + "*.*", false);
    ASSERT_TRUE(z.SaveToFile(zip));
    EXPECT_EQ(z.SkippedEntries(), QStringList{d + "031.tsb.lnk"});
    // After saving, the link no longer counts: 61 entries are the folder and its 60 files.
    EXPECT_EQ(z.Count(), expected.size());
    QStringList names = EntryNames(zip);
    EXPECT_EQ(names, expected);
    const QString back = tmp.path() + "/back";
    const TToolResult extracted = RunPython(
        {"zipfile"}, "import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n", {zip, back});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Describe().toStdString();
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("/Data/%1.tsb").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(ReadZipTest(back + name), Pseudo(3000 + 997 * i, 100 + i)) << name.toStdString();
    }

    TZippit gone;
    gone.BaseFolder = tmp.path() + "/";
    // The files are listed here, before one of them is removed, so the save works from a list with
    // a name that no longer exists. The mask does not match the link, which ends in ".lnk".
    gone.AddByMask(d + "*.tsb", false);
    QFile::remove(d + "045.tsb");
    try {
        gone.SaveToFile(zip);
        // Reached only if the save did not throw. Without this line a missing exception would go
        // unnoticed, as the checks stand in the catch block.
        ADD_FAILURE() << "saved";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("045.tsb")) << e.what();
    }
    EXPECT_EQ(EntryNames(zip), expected) << "the previous archive stays";
}

// An entry is inflated and written a chunk at a time: restoring a small
// archive that holds a very large entry takes no more memory than a small
// one would. Peak memory is read from the kernel's high-water mark after
// resetting it, so nothing else in the run counts.
TEST(ZipArchive, ALargeEntryRestoresInBoundedMemory)
{
    QTemporaryDir tmp;
    const QString zip = tmp.path() + "/large.zip";
    constexpr qint64 Size = 192ll << 20;
    // Writes the entry in blocks of 1 MiB of zeros, 192 in all. Python writes to a seekable file,
    // so it goes back and puts the sizes into the local header; no data descriptor follows the
    // data, which restore would refuse.
    const TToolResult made = RunPython(
        {"zipfile"},
        QStringLiteral("import sys, zipfile\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    with z.open('Large.tsb', 'w', force_zip64=False) as f:\n"
                       "        for i in range(%1): f.write(bytes(1 << 20))\n"
                       "    z.writestr('after.tsb', b'small')\n")
            .arg(Size >> 20),
        {zip});
    ASSERT_EQ(made.ExitCode, 0) << made.Describe().toStdString();
    // Makes sure that the archive really is small, below 1 MiB, so that memory use during the
    // restore can come only from the unpacked data.
    ASSERT_LT(QFileInfo(zip).size(), 1 << 20);

    // Returns a field of the process status in kB, for example 5120 from "VmRSS:   5120 kB", or -1
    // if the file or the field is missing.
    const auto kb = [](const char *field) {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly))
            return -1ll;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
        return -1ll;
    };
    QFile clear("/proc/self/clear_refs");
    // Writing "5" makes Linux set the high-water mark back to the current resident size. The flush
    // matters because QFile buffers: without it the reset could reach the kernel only on closing.
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
    clear.close();
    // Read after the reset, so this is the level from which the peak grows during the restore.
    const long long before = kb("VmRSS:");

    TZipFile restore;
    ASSERT_TRUE(restore.ExtractAll(zip, tmp.path() + "/back"));
    // Taken before the checks below, so that their own memory use does not count.
    const long long peak = kb("VmHWM:");
    // Checked by size alone, as reading the file back would load 192 MiB. This check and the next
    // come before the possible skip, so the restore itself is verified on every kernel.
    EXPECT_EQ(QFileInfo(tmp.path() + "/back/Large.tsb").size(), Size);
    EXPECT_EQ(ReadZipTest(tmp.path() + "/back/after.tsb"), QByteArray("small"));
    if (!peakReset || before < 0 || peak < 0)
        GTEST_SKIP() << "this kernel does not reset the peak memory of a process";
    // The limit is 16 MiB in kB, a twelfth of the entry's size. Holding the whole entry in memory
    // even once would exceed it by far.
    EXPECT_LT(peak - before, 16 * 1024) << "peak grew by " << peak - before << " kB";
}

// Each case damages a copy of one good archive in one place and expects a failure that names the
// cause, with no file left in the destination.
TEST(ZipArchive, BadArchivesFailAndWriteNothing)
{
    QTemporaryDir tmp;
    const QString good = tmp.path() + "/good.zip";
    {
        Write(tmp.path() + "/src/a.tsb", Pseudo(4000, 4));
        Write(tmp.path() + "/src/b.tsb", Pseudo(4000, 5));
        TZippit zip;
        zip.BaseFolder = tmp.path() + "/src/";
        zip.AddByMask(tmp.path() + "/src/*.tsb", false);
        ASSERT_TRUE(zip.SaveToFile(good));
    }
    const QByteArray bytes = ReadZipTest(good);
    // Offsets in our archive: local header of a.tsb at 0 ("src/" folder
    // entry first, 34 bytes), data of a.tsb after its 35-byte header.
    const qsizetype aHeader = bytes.indexOf("PK\x03\x04", 1);
    // The search starts at 1 to pass the folder entry's signature at 0. That entry takes 30 bytes
    // of header and 4 of name, so the result is 34.
    ASSERT_GT(aHeader, 0);
    // A local header has 30 fixed bytes, followed here by the 5 bytes of "a.tsb" and no extra
    // field, so the data starts at 34 + 35 = 69.
    const qsizetype aData = aHeader + 30 + 5;
    const qsizetype central = bytes.indexOf("PK\x01\x02");

    // Overwrites bytes without changing the length, so all other offsets stay valid. The patches
    // below touch only the local header or the data of a.tsb; the central directory keeps its
    // original values.
    auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    // The patched cases count from the local header: flags at 6, method at 8, CRC at 14,
    // uncompressed size at 22, all little-endian. The stated sizes are 16 and 65536 against the
    // real 4000. Byte strings give their length because they contain zero bytes, at which a plain
    // literal would end.
    struct TCase
    {
        const char *What;
        QByteArray Bytes;
        const char *Message; // part of the error
    } cases[] = {
        {"not a zip", "Batch,1\r\n2,3\r\n", "is not a ZIP archive"},
        {"empty file", "", "is not a ZIP archive"},
        {"unaligned signature", "x" + bytes.left(aHeader), "is not a ZIP archive"},
        {"cut inside a header", bytes.left(aHeader + 10), "cut short"},
        {"cut inside data", bytes.left(aData + 20), "cut short"},
        {"cut before the directory", bytes.left(central), "ends before its central directory"},
        {"garbage after the entries", bytes.left(central) + "garbage!", "unknown data"},
        {"data descriptor", patched(aHeader + 6, QByteArray("\x08\x00", 2)), "sizes stand after the data"},
        {"encrypted", patched(aHeader + 6, QByteArray("\x01\x00", 2)), "encrypted"},
        {"unknown method", patched(aHeader + 8, QByteArray("\x0e\x00", 2)), "compression method 14"},
        {"stated size too small", patched(aHeader + 22, QByteArray("\x10\x00\x00\x00", 4)), "is damaged"},
        {"stated size too large", patched(aHeader + 22, QByteArray("\x00\x00\x01\x00", 4)), "is damaged"},
        {"bit error in data", patched(aData + 40, QByteArray(1, char(bytes[aData + 40] ^ 0x20))), ""},
        {"crc wrong", patched(aHeader + 14, QByteArray("\x01\x02\x03\x04", 4)), "CRC Error in \"a.tsb\"."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString zip = tmp.path() + "/bad.zip";
        Write(zip, c.Bytes);
        // A folder per case, such as "out_not_a_zip", so that what one case wrote cannot be taken
        // for the output of another.
        const QString dest = tmp.path() + "/out_" + QString::fromLatin1(c.What).replace(' ', '_');
        const TRestoreOutcome r = Restore(zip, dest);
        EXPECT_EQ(r.Result, TZipThreadResult::Failed);
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.Message))) << r.Error.toStdString();
        // Damage found by the structure check writes nothing at all; a data
        // error keeps at most the entries before the damaged one.
        for (const auto &[name, content] : Tree(dest))
            EXPECT_TRUE(name == "src" || name == "src/") << name.toStdString();
    }
}

// Covers three ways for an archive to end early: stopped by the callback, failed on a missing
// file, and terminated as a thread. The target file must keep its old content each time.
TEST(ZipArchive, StoppedOrFailedArchiveLeavesThePreviousFile)
{
    QTemporaryDir tmp;
    for (int i = 0; i < 30; ++i)
        Write(tmp.path() + QStringLiteral("/d/%1.tsb").arg(i), Pseudo(2000, i));
    const QString zip = tmp.path() + "/keep.zip";
    Write(zip, "the previous archive");

    // Stopped through the progress callback half way.
    TZippit stopped;
    stopped.BaseFolder = tmp.path() + "/";
    stopped.AddByMask(tmp.path() + "/d/*.*", false);
    // Entries 0 to 14 go on and 15 asks to stop, about half way through the folder entry and its
    // 30 files.
    stopped.OnProgress = [](TZipFile *, int index, bool &goOn, const QString &, int) { goOn = index < 15; };
    // A stop is reported by the return value, whereas a file that cannot be read raises an
    // exception.
    EXPECT_FALSE(stopped.SaveToFile(zip));
    EXPECT_EQ(ReadZipTest(zip), QByteArray("the previous archive"));

    // Failed: a listed file vanished before saving.
    TThreadArchive thread(zip, Chosen({{tmp.path() + "/d/1.tsb", false}, {tmp.path() + "/d/gone.tsb", false}}),
                          tmp.path() + "/");
    EXPECT_EQ(RunToEnd(thread), TZipThreadResult::Failed);
    EXPECT_TRUE(thread.ErrorText().contains("gone.tsb")) << thread.ErrorText().toStdString();
    EXPECT_EQ(ReadZipTest(zip), QByteArray("the previous archive"));

    // Stopped through the thread.
    TThreadArchive asked(zip, Chosen({{tmp.path() + "/d", true}}), tmp.path() + "/");
    asked.SetFreeOnTerminate(false);
    // Terminate is called only once an "Archiving" text appears, since the first status is "Please
    // Wait..." and comes before any entry. The stop therefore arrives while the archive is being
    // written.
    asked.OnStatus = [&] {
        if (asked.StatusText().contains("Archiving"))
            asked.Terminate();
    };
    asked.Start();
    asked.WaitFor();
    EXPECT_EQ(asked.Result(), TZipThreadResult::Stopped);
    EXPECT_EQ(ReadZipTest(zip), QByteArray("the previous archive"));

    // Nothing of the attempts is left beside it.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.zip"});
}

TEST(ZipArchive, ProgressTextsAndPercentages)
{
    // index / total * 100, halves to even; nothing for a single entry.
    EXPECT_EQ(ZipProgressPercent(0, 0), -1);
    EXPECT_EQ(ZipProgressPercent(0, 8), 0);
    EXPECT_EQ(ZipProgressPercent(1, 8), 12); // 12.5
    EXPECT_EQ(ZipProgressPercent(3, 8), 38); // 37.5
    EXPECT_EQ(ZipProgressPercent(8, 8), 100);

    QTemporaryDir tmp;
    Write(tmp.path() + "/one.tsb", "1");
    TThreadArchive single(tmp.path() + "/one.zip", Chosen({{tmp.path() + "/one.tsb", false}}), tmp.path() + "/");
    QStringList texts;
    single.OnStatus = [&] { texts << single.StatusText(); };
    EXPECT_EQ(RunToEnd(single), TZipThreadResult::Completed);
    // With a single entry there is no text for the file itself, only the opening one.
    EXPECT_EQ(texts, QStringList{"Please Wait..."});

    for (int i = 0; i < 3; ++i)
        Write(tmp.path() + QStringLiteral("/f/%1.tsb").arg(i), "x");
    TThreadArchive three(tmp.path() + "/f.zip", Chosen({{tmp.path() + "/f", true}}), tmp.path() + "/");
    // The handlers share one list, so it is emptied before each run.
    texts.clear();
    three.OnStatus = [&] { texts << three.StatusText(); };
    EXPECT_EQ(RunToEnd(three), TZipThreadResult::Completed);
    // Texts show the last part of the path only and include the folder's own entry, so three files
    // give four "Archiving" lines after the opening one.
    EXPECT_EQ(texts, (QStringList{"Please Wait...", "Archiving 'f'", "Archiving '0.tsb'", "Archiving '1.tsb'",
                                  "Archiving '2.tsb'"}));

    TThreadRestore restore(tmp.path() + "/f.zip", tmp.path() + "/back");
    texts.clear();
    restore.OnStatus = [&] { texts << restore.StatusText(); };
    EXPECT_EQ(RunToEnd(restore), TZipThreadResult::Completed);
    EXPECT_EQ(texts, (QStringList{"Please Wait...", "Restoring 'f'", "Restoring '0.tsb'", "Restoring '1.tsb'",
                                  "Restoring '2.tsb'"}));
}

// Every file of the archive already exists in the destination, so each would raise a question
// unless an earlier answer settled it. The cases check which questions are asked and which files
// are replaced.
TEST(ZipArchive, OverwriteAnswers)
{
    QTemporaryDir tmp;
    // Archive and destination contents differ in their first letter, "new a" against "old a",
    // which lets one letter per file describe the outcome.
    for (const char *n : {"a", "b", "c", "d"})
        Write(tmp.path() + "/src/" + n + ".tsb", QByteArray("new ") + n);
    const QString zip = tmp.path() + "/o.zip";
    TZippit zip0;
    zip0.BaseFolder = tmp.path() + "/src/";
    zip0.AddByMask(tmp.path() + "/src/*.tsb", false);
    ASSERT_TRUE(zip0.SaveToFile(zip));

    // In "cancel ends", a.tsb is replaced on Yes and the question for b.tsb is cancelled. b.tsb
    // keeps its old content, c.tsb and d.tsb are not asked about, and the result is "nooo" with
    // Stopped.
    struct TCase
    {
        const char *What;
        std::vector<std::uint8_t> Answers; // given at each question, in turn
        QStringList Asked;                 // files asked about
        QByteArray Expected;               // a b c d: n new, o old
        TZipThreadResult Result;
    } cases[] = {
        {"no asks again", {TThreadRestore::AnswerNo, TThreadRestore::AnswerYes, TThreadRestore::AnswerNo,
                           TThreadRestore::AnswerYes},
         {"a.tsb", "b.tsb", "c.tsb", "d.tsb"}, "onon", TZipThreadResult::Completed},
        {"yes to all asks once", {TThreadRestore::AnswerYesToAll}, {"a.tsb"}, "nnnn", TZipThreadResult::Completed},
        {"no to all asks once", {TThreadRestore::AnswerNo, TThreadRestore::AnswerNoToAll}, {"a.tsb", "b.tsb"},
         "oooo", TZipThreadResult::Completed},
        {"cancel ends", {TThreadRestore::AnswerYes, TThreadRestore::AnswerCancel}, {"a.tsb", "b.tsb"}, "nooo",
         TZipThreadResult::Stopped},
        {"no answer replaces", {TThreadRestore::AnswerNone}, {"a.tsb", "b.tsb", "c.tsb", "d.tsb"}, "nnnn",
         TZipThreadResult::Completed},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString dest = tmp.path() + "/dest/";
        // Removes what the previous case left, so that all four files start out old again.
        QDir(dest).removeRecursively();
        for (const char *n : {"a", "b", "c", "d"})
            Write(dest + n + ".tsb", QByteArray("old ") + n);
        TThreadRestore thread(zip, dest);
        QStringList asked;
        // The handler plays the user: it reads the file in question from the thread and leaves its
        // answer there before it returns.
        thread.OnQuery = [&] {
            asked << thread.CurrentFile;
            // The last answer repeats when the list runs out, so a single AnswerNone serves all
            // four questions. The name is added to asked first, which keeps size() - 1 from going
            // below zero; each case needs at least one answer.
            thread.Answer = c.Answers[std::min(size_t(asked.size() - 1), c.Answers.size() - 1)];
        };
        EXPECT_EQ(RunToEnd(thread), c.Result);
        EXPECT_EQ(asked, c.Asked);
        QByteArray got;
        for (const char *n : {"a", "b", "c", "d"})
            got += ReadZipTest(dest + n + ".tsb").left(1);
        EXPECT_EQ(got, c.Expected);
    }
}

// Works on entries in memory, without saving an archive: data goes in with SetUncompressed and
// comes back through GetUncompressed.
TEST(ZipArchive, EntryDataAndIndexes)
{
    TZipFile zip;
    zip.AddFile("/x/a.tsb", 0);
    // There is one entry, at index 0, so 1 and -1 are the nearest indexes outside the range on
    // either side.
    EXPECT_THROW(zip.SetUncompressed(1, "x"), EZipFileError);
    EXPECT_THROW(zip.GetUncompressed(-1), EZipFileError);
    const QByteArray data = Pseudo(100000, 7);
    zip.SetUncompressed(0, data);
    // The CRC is that of the plain data, not of the compressed bytes, as the ZIP format asks.
    EXPECT_EQ(zip.Files[0].Crc32, ZipCrc32(data));
    EXPECT_EQ(zip.Files[0].UncompressedSize, 100000u);
    EXPECT_LT(zip.Files[0].CompressedSize, 100000u);
    EXPECT_EQ(zip.GetUncompressed(0), data);
    // Setting data again replaces the earlier content. Empty data is valid too: its CRC is 0, and
    // it must read back as empty without an error.
    zip.SetUncompressed(0, QByteArray());
    EXPECT_EQ(zip.Files[0].Crc32, 0u);
    EXPECT_EQ(zip.GetUncompressed(0), QByteArray());
    // The usual check value of CRC-32, which ties ZipCrc32 to the standard. The comparison above
    // uses the same function on both sides and could not notice a wrong polynomial.
    EXPECT_EQ(ZipCrc32("123456789"), 0xCBF43926u);
}
