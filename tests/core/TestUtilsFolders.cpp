/*
 * Checks directory listing, path questions and shell folder lookup against real temporary
 * directories. FolderTest builds the same small tree before each of its tests, and List runs a
 * whole find-first, find-next and close sequence over a pattern, checking the handle's states on
 * the way. Results are gathered in a map, so they are compared in name order and not in the order
 * the file system returns them. The shell folder test uses no tree: it points an environment
 * variable at its own directory and restores it at the end.
 */
#include "core/files/UnitUtilsFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace TestUtilsFolders {

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-made tree.
        ASSERT_TRUE(FDir.isValid());
        Write(QStringLiteral("a.tsb"), "12345");
        Write(QStringLiteral("B.TSB"), "");
        Write(QStringLiteral("c.txt"), "x");
        Write(QStringLiteral(".hidden"), "");
        ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("sub"))));
        // A link to a directory, so the attribute test can tell faDirectory alone from faDirectory
        // together with faSymLink.
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("sub")), Path(QStringLiteral("link"))));
        QFile f(Path(QStringLiteral("a.tsb")));
        // ReadWrite keeps the five bytes, whereas WriteOnly alone would truncate the file. The
        // time is set after the content is written, because writing would move it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(FStamp, QFileDevice::FileModificationTime));
    }
    QString Path(const QString &name) const { return FDir.path() + QLatin1Char('/') + name; }
    void Write(const QString &name, const QByteArray &bytes)
    {
        // The file is closed, and its bytes flushed, when f goes out of scope.
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every entry of a pattern, by name.
    std::map<QString, TSearchRec> List(const QString &pattern, int &first)
    {
        std::map<QString, TSearchRec> found;
        TSearchRec rec;
        first = FindFirstEntry(pattern, rec);
        for (int r = first; r == FindResult::Success; r = FindNextEntry(rec))
            found[rec.Name] = rec;
        // A listing that has run out keeps answering NoMoreFiles, while one that found nothing has
        // no handle to go on with.
        EXPECT_EQ(FindNextEntry(rec), first == FindResult::Success ? FindResult::NoMoreFiles : FindResult::InvalidHandle);
        FindCloseEntry(rec);
        // Closing twice must do no harm: the handle stays -1 and a further search answers
        // InvalidHandle.
        FindCloseEntry(rec);
        EXPECT_EQ(rec.FindHandle, -1);
        EXPECT_EQ(FindNextEntry(rec), FindResult::InvalidHandle);
        return found;
    }

    QTemporaryDir FDir;
    // The seconds are even because a DOS time stores them in steps of two.
    const QDateTime FStamp{QDate(2009, 3, 5), QTime(7, 8, 10), Qt::LocalTime};
};

TEST_F(FolderTest, FindsEveryEntryWithAttributesSizeAndDosTime)
{
    int first = -1;
    const auto all = List(Path(QStringLiteral("*")), first);
    ASSERT_EQ(first, FindResult::Success);
    QStringList names;
    for (const auto &[name, rec] : all)
        names.append(name);
    // QString orders by character code, so the dot names come first and "B.TSB" stands before
    // "a.tsb".
    EXPECT_EQ(names, QStringList({".", "..", ".hidden", "B.TSB", "a.tsb", "c.txt", "link", "sub"}));
    const TSearchRec &a = all.at(QStringLiteral("a.tsb"));
    EXPECT_EQ(a.Size, 5u);
    EXPECT_EQ(a.Attr & faDirectory, 0u);
    EXPECT_EQ(a.Time, QDateTimeToDosDateTime(FStamp));
    EXPECT_EQ(all.at(QStringLiteral("sub")).Attr & (faDirectory | faSymLink), faDirectory);
    EXPECT_EQ(all.at(QStringLiteral("link")).Attr & (faDirectory | faSymLink), faDirectory | faSymLink);
    EXPECT_NE(all.at(QStringLiteral(".hidden")).Attr & faHidden, 0u);
    // The parent entry starts with a dot like ".hidden" but must not count as hidden.
    EXPECT_EQ(all.at(QStringLiteral("..")).Attr & faHidden, 0u);
    // "*.*" also matches names without a dot, such as "sub" and "link".
    EXPECT_EQ(List(Path(QStringLiteral("*.*")), first).size(), all.size());
}

TEST_F(FolderTest, PatternsMatchWithoutRegardToCase)
{
    struct Case { const char *Pattern; int Result; QStringList Names; };
    // The empty pattern leaves just the folder path with a trailing slash, which matches no entry.
    const Case cases[] = {
        {"*.tsb", FindResult::Success, {"B.TSB", "a.tsb"}},
        {"?.TsB", FindResult::Success, {"B.TSB", "a.tsb"}},
        {"s*", FindResult::Success, {"sub"}},
        {"*.tsd", FindResult::FileNotFound, {}},
        {"", FindResult::FileNotFound, {}},
    };
    for (const Case &c : cases) {
        int first = -1;
        QStringList names;
        for (const auto &[name, rec] : List(Path(QString::fromUtf8(c.Pattern)), first))
            names.append(name);
        EXPECT_EQ(first, c.Result) << c.Pattern;
        EXPECT_EQ(names, c.Names) << c.Pattern;
    }
    int first = -1;
    EXPECT_TRUE(List(Path(QStringLiteral("missing/*")), first).empty());
    // A missing folder is told apart from an existing folder without a match, which gives
    // FileNotFound.
    EXPECT_EQ(first, FindResult::PathNotFound);
}

TEST_F(FolderTest, FolderQuestions)
{
    EXPECT_TRUE(HasSubfolders(FDir.path()));
    // "sub" is empty, so its "." and ".." entries must not be taken for subfolders.
    EXPECT_FALSE(HasSubfolders(Path(QStringLiteral("sub"))));
    EXPECT_FALSE(HasSubfolders(Path(QStringLiteral("missing"))));
    EXPECT_TRUE(PathExists(Path(QStringLiteral("a.tsb"))));
    EXPECT_TRUE(PathExists(Path(QStringLiteral("sub/"))));
    EXPECT_FALSE(PathExists(Path(QStringLiteral("missing"))));
    EXPECT_FALSE(PathExists(QString()));
    struct Case { const char *Path; bool Image, Pdf; };
    // Extensions match in either case; "a.jpeg" is not taken as an image, and "pdf" without a dot
    // has no extension.
    for (const Case &c : {Case{"x/a.JPG", true, false}, Case{"a.bmp", true, false}, Case{"a.wmf", true, false},
                          Case{"a.emf", true, false}, Case{"a.jpeg", false, false}, Case{"a.Pdf", false, true},
                          Case{"pdf", false, false}, Case{"a.tsb", false, false}}) {
        EXPECT_EQ(IsImageFile(QString::fromUtf8(c.Path)), c.Image) << c.Path;
        EXPECT_EQ(IsPdfFile(QString::fromUtf8(c.Path)), c.Pdf) << c.Path;
    }
}

TEST(ShellFolderHelpers, FoldersEndWithSlashAndAreMade)
{
    QTemporaryDir root;
    const QByteArray old = qgetenv("TESSALY_SHELL_FOLDERS_DIR");
    qputenv("TESSALY_SHELL_FOLDERS_DIR", root.path().toUtf8());
    EXPECT_EQ(GetAppDataFolder(), root.path() + QStringLiteral("/LocalAppData/"));
    EXPECT_TRUE(QDir(root.path() + QStringLiteral("/LocalAppData")).exists());
    EXPECT_EQ(GetTempFolder(), root.path() + QStringLiteral("/Temp/"));
    // Unlike the two calls above, this one adds no slash and, as the next check shows, makes no
    // folder; GetShellFolderCreate does make it.
    EXPECT_EQ(GetShellFolder(CSIDL_PERSONAL), root.path() + QStringLiteral("/Personal"));
    EXPECT_FALSE(QDir(root.path() + QStringLiteral("/Personal")).exists());
    EXPECT_EQ(GetShellFolderCreate(CSIDL_PERSONAL), root.path() + QStringLiteral("/Personal"));
    EXPECT_TRUE(QDir(root.path() + QStringLiteral("/Personal")).exists());
    // Local application data that cannot be made falls back to the roaming one.
    SetShellFolderOverride(CSIDL_LOCAL_APPDATA, QStringLiteral("/proc/tessaly-no-folder"));
    // On Linux no folder can be made under /proc, even by root, so the local folder fails and the
    // roaming one is returned.
    EXPECT_EQ(GetAppDataFolder(), root.path() + QStringLiteral("/AppData/"));
    SetShellFolderOverride(CSIDL_LOCAL_APPDATA, QString());
    qputenv("TESSALY_SHELL_FOLDERS_DIR", old);
    // qgetenv gives an empty value for an unset variable too, so the empty value just put back is
    // removed again.
    if (old.isEmpty())
        qunsetenv("TESSALY_SHELL_FOLDERS_DIR");
}

} // namespace TestUtilsFolders
