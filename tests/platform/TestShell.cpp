/*
 * Checks how folders are looked up and how documents, programs and URLs are handed to the desktop.
 * Environment variables and folder overrides steer the lookups, and a handler that only records
 * requests stands in for real launching in one test. Others do start small programs and look at
 * their output or the file they leave. The last test builds a miniature desktop installation to
 * follow the path from a MIME type to a program and its arguments.
 */
#include "tests/common/TestEnvGuard.h"
#include "platform/UnitShellExecute.h"
#include "platform/UnitShellFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace TestShell {

TEST(ShellFolders, TestRootRedirectsEveryFolderAndCreateMakesIt)
{
    QTemporaryDir root;
    // The root ends in a slash on purpose: the expected paths below hold just one slash before the
    // folder name.
    TEnvGuard env("TESSALY_SHELL_FOLDERS_DIR", root.path().toUtf8() + "/");
    struct Case { int Id; const char *Name; };
    for (const Case &c : {Case{CSIDL_PERSONAL, "Personal"}, Case{CSIDL_APPDATA, "AppData"},
                          Case{CSIDL_LOCAL_APPDATA, "LocalAppData"}, Case{CSIDL_COMMON_APPDATA, "CommonAppData"},
                          Case{CSIDL_TEMP, "Temp"}}) {
        const QString expected = root.path() + QLatin1Char('/') + QLatin1String(c.Name);
        // The lookup without creation has to come first, because the check after it proves that
        // merely asking for a path leaves the disk untouched.
        EXPECT_EQ(GetShellFolderPath(c.Id, false), expected);
        EXPECT_FALSE(QFileInfo(expected).exists());
        EXPECT_EQ(GetShellFolderPath(c.Id, true), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    // An identifier that is not known gives an empty path, even when creation is asked for.
    EXPECT_TRUE(GetShellFolderPath(0x0999, true).isEmpty());
}

TEST(ShellFolders, OverrideWinsAndNoFolderEndsWithSlash)
{
    SetShellFolderOverride(CSIDL_PERSONAL, QStringLiteral("/tmp/tessaly-docs/"));
    EXPECT_EQ(GetShellFolderPath(CSIDL_PERSONAL, false), QStringLiteral("/tmp/tessaly-docs"));
    // Ends the override, so the loop below sees the normal lookup for this folder.
    SetShellFolderOverride(CSIDL_PERSONAL, QString());
    for (int id : {CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_TEMP}) {
        const QString p = GetShellFolderPath(id, false);
        EXPECT_FALSE(p.isEmpty()) << id;
        // The size check lets a bare "/" pass, as the root cannot lose its slash.
        EXPECT_FALSE(p.size() > 1 && p.endsWith(QLatin1Char('/'))) << p.toStdString();
    }
    // A folder that cannot be made reads as none.
    SetShellFolderOverride(CSIDL_TEMP, QStringLiteral("/proc/tessaly-cannot-exist"));
    EXPECT_TRUE(GetShellFolderPath(CSIDL_TEMP, true).isEmpty());
    SetShellFolderOverride(CSIDL_TEMP, QString());
}

TEST(ShellExecute, DesktopExecLinesSplitWithoutFieldCodes)
{
    struct Case { const char *Exec; QStringList Words; };
    // Field codes such as %U and %i vanish without leaving empty words, while %% becomes a single
    // percent sign: "app --rate=100%% %i %c" gives just "app" and "--rate=100%". Quotes keep
    // spaces inside one word, and a backslash keeps a quote inside quotes.
    const Case cases[] = {
        {"libreoffice --calc %U", {"libreoffice", "--calc"}},
        {"\"/opt/My Office/bin/calc\" -o %f", {"/opt/My Office/bin/calc", "-o"}},
        {"app --rate=100%% %i %c", {"app", "--rate=100%"}},
        {"  gnumeric   %F  ", {"gnumeric"}},
        {"sh -c \"echo \\\"x\\\"\"", {"sh", "-c", "echo \"x\""}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitDesktopExec(QString::fromUtf8(c.Exec)), c.Words) << c.Exec;
}

TEST(ShellExecute, RequestsGoToTheHandlerAndUnsafeUrlsAreRefused)
{
    QList<TShellRequest> seen;
    // While this handler is installed, requests are recorded here. It holds a reference to seen,
    // so the previous handler must be put back before the test returns.
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        seen.append(r);
        return true;
    });
    EXPECT_TRUE(ShellOpenDocument(QStringLiteral("/tmp/a b;rm -rf x.pdf")));
    EXPECT_TRUE(ShellStartProgram(QStringLiteral("/usr/bin/calc"), {QStringLiteral("\"x y\".xls")}));
    EXPECT_TRUE(ShellOpenUrl(QStringLiteral("https://example.com/a?b=c")));
    EXPECT_FALSE(ShellOpenUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(ShellOpenUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(ShellStartProgram(QString(), {}));
    SetShellHandler(previous);
    // Six calls were made, but the two refused URLs and the empty program name must be turned away
    // before the handler, which leaves three. The semicolon and spaces in the first target arrive
    // unchanged.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].Kind, TShellRequest::OpenDocument);
    EXPECT_EQ(seen[0].Target, QStringLiteral("/tmp/a b;rm -rf x.pdf"));
    EXPECT_EQ(seen[1].Arguments, QStringList({QStringLiteral("\"x y\".xls")}));
    EXPECT_EQ(seen[2].Kind, TShellRequest::OpenUrl);
}

// A program started maximised learns it from its environment, and only
// that program: the show state is not passed on by default.
TEST(ShellExecute, AStartedProgramLearnsItsShowState)
{
    QTemporaryDir dir;
    const QString sh = FindProgram(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    for (const bool maximized : {true, false}) {
        const QString out = dir.filePath(maximized ? QStringLiteral("max") : QStringLiteral("normal"));
        // With sh -c, the first argument after the script becomes $0, so the output path needs no
        // quoting into the script. Writing to a .tmp name and then renaming means the file appears
        // only once its text is complete; the loop below could otherwise read it half written.
        ASSERT_TRUE(ShellStartProgram(sh, {QStringLiteral("-c"), QStringLiteral("echo \"$TESSALY_SHOW_WINDOW\" > \"$0.tmp\"; mv \"$0.tmp\" \"$0\""), out},
                                      QString(), maximized));
        QFile file(out);
        // The start does not wait for the program to end, so allow up to 500 times 10 ms, about
        // five seconds.
        for (int i = 0; i < 500 && !file.exists(); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the started program wrote nothing";
        // When the variable is not set, echo writes only a newline, which trimming reduces to an
        // empty text.
        EXPECT_EQ(file.readAll().trimmed(), maximized ? QByteArray("maximized") : QByteArray()) << maximized;
    }
}

TEST(ShellExecute, RunProgramGivesOutputAndReportsFailure)
{
    QByteArray out;
    ASSERT_TRUE(RunProgram(FindProgram(QStringLiteral("echo")), {QStringLiteral("a;b")}, out));
    EXPECT_EQ(out, QByteArray("a;b\n")); // no shell: ';' is a plain character
    // The program starts properly but exits with a non-zero status, which counts as failure just
    // like a program that cannot be started.
    EXPECT_FALSE(RunProgram(FindProgram(QStringLiteral("false")), {}, out));
    EXPECT_FALSE(RunProgram(QStringLiteral("/nonexistent/program"), {}, out));
    EXPECT_TRUE(FindProgram(QStringLiteral("tessaly-no-such-program")).isEmpty());
}

// Closes the file before it is used, because Linux refuses to execute a file that is still open
// for writing.
void WriteExecutable(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ShellExecute, DefaultApplicationComesFromXdgMimeAndTheDesktopEntry)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString apps = dir.filePath(QStringLiteral("data/applications"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(apps + QStringLiteral("/vendor")));
    // A fake xdg-mime that answers for spreadsheets only.
    WriteExecutable(bin + QStringLiteral("/xdg-mime"),
                    "#!/bin/sh\n[ \"$1 $2 $3\" = \"query default application/vnd.ms-excel\" ] && "
                    "echo vendor-sheet.desktop\nexit 0\n");
    WriteExecutable(bin + QStringLiteral("/sheet"), "#!/bin/sh\nexit 0\n");
    QFile entry(apps + QStringLiteral("/vendor/sheet.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The Exec line in the action group comes first and must be skipped; only the one under
    // [Desktop Entry] counts.
    entry.write("[Desktop Action New]\nExec=wrong\n[Desktop Entry]\nName=Sheet\nExec=sheet --view %U\n");
    entry.close();

    // The private folder leads the search path, so the fake xdg-mime is found before an installed
    // one.
    TEnvGuard path("PATH", bin.toUtf8() + ":/usr/bin:/bin");
    TEnvGuard data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    // Names a folder that does not exist, which keeps the desktop entries of the host system out
    // of the search.
    TEnvGuard dataDirs("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());
    const TDefaultApplication app = FindDefaultApplication(QStringLiteral("application/vnd.ms-excel"));
    // A dash in a desktop id can stand for a subfolder, so vendor-sheet.desktop is found as
    // vendor/sheet.desktop.
    EXPECT_EQ(app.DesktopId, QStringLiteral("vendor-sheet.desktop"));
    EXPECT_EQ(app.Program, bin + QStringLiteral("/sheet"));
    EXPECT_EQ(app.Arguments, QStringList({QStringLiteral("--view")}));
    // For this type the fake tool prints nothing yet exits with 0, so empty output has to mean
    // that there is no default application.
    EXPECT_TRUE(FindDefaultApplication(QStringLiteral("text/plain")).Program.isEmpty());
}

} // namespace TestShell
