/*
 * Checks how a locale and language code are chosen from command line, user setting and machine
 * value, and how a spreadsheet program and a mail command are found on the desktop. The language
 * fixture keeps its language files and both registry scopes in one temporary folder, so a test
 * works on the values it writes itself. The desktop test puts small shell scripts on PATH and
 * swaps the shell handler for one that records requests, so no program is really started. That
 * handler must be put back before the list it captures goes out of scope.
 */
#include "core/settings/UnitUtilsLanguage.h"

#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include "tests/common/TestEnvGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TestUtilsLanguage {

// Returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the calling
// test. The executable flag sets rights for the owner alone, which is enough for the user running
// the test.
void WriteFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// German and Polish installed; both registry scopes private to the test.
class LanguageTest : public ::testing::Test
{
protected:
    // The files are written before the folder is handed over, so both languages are there whenever
    // the localizer reads it.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const QString langs = FDir.filePath(QStringLiteral("Languages"));
        ASSERT_TRUE(QDir().mkpath(langs));
        WriteFile(langs + QStringLiteral("/German.lng"), "[Language]\nName=Deutsch\nLocaleID=1031\n");
        WriteFile(langs + QStringLiteral("/Polish.lng"), "[Language]\nName=Polski\nLocaleID=1045\n");
        Localizer().SetLanguageFolder(langs);
    }
    // The localizer is shared between tests, so it must let go of the folder before FDir deletes
    // it.
    void TearDown() override { Localizer().SetLanguageFolder(QString()); }
    void SetUserLocale(qint64 id)
    {
        TRegIniFile(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false)
            .WriteInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), id);
    }
    // Takes text, unlike the user setting, so that a test can store decimal, hexadecimal or
    // unusable values.
    void SetMachineLocale(const QString &value)
    {
        TRegIniFile(TRegistry::LocalMachine, QStringLiteral("Software\\Vostrel\\Tessaly"), false)
            .WriteString(QStringLiteral("Language"), QStringLiteral("LocaleID"), value);
    }

    // Must stay above the two guards: members are built in declaration order, and the guards'
    // initializers call FDir.
    QTemporaryDir FDir;
    TEnvGuard FUser{"TESSALY_REGISTRY_USER_DIR", FDir.filePath(QStringLiteral("user")).toUtf8()};
    TEnvGuard FMachine{"TESSALY_REGISTRY_MACHINE_DIR", FDir.filePath(QStringLiteral("machine")).toUtf8()};
};

TEST_F(LanguageTest, InstalledLocaleComesFromTheMachineKeyAsTextOrNumber)
{
    EXPECT_EQ(GetInstalledLocale(), UserDefaultLCID());
    SetMachineLocale(QStringLiteral("1031"));
    EXPECT_EQ(GetInstalledLocale(), 1031u);
    EXPECT_EQ(GetInstalledLanguageCode(), QStringLiteral("DE"));
    SetMachineLocale(QStringLiteral("0x40C"));
    EXPECT_EQ(GetInstalledLocale(), 0x40Cu);
    // Text that is no number counts like a missing value and gives the user default again.
    SetMachineLocale(QStringLiteral("French"));
    EXPECT_EQ(GetInstalledLocale(), UserDefaultLCID());
}

TEST_F(LanguageTest, CommandLineThenUserSettingThenMachineValue)
{
    SetMachineLocale(QStringLiteral("1031"));
    struct Case { QStringList Args; qint64 UserValue; LCID Expected; const char *Code; };
    // The machine value 1031 stands behind every row. In the second row -x is passed over and the
    // later -DE still beats the user's 1036. The last row shows that a regional variant keeps its
    // own locale, 2057, while its code is plain EN.
    const Case cases[] = {
        {{QStringLiteral("/de")}, 0, 1031, "DE"},
        {{QStringLiteral("-x"), QStringLiteral("-DE")}, 1036, 1031, "DE"},
        {{QStringLiteral("-FR")}, 1036, 1036, "FR"},    // French not installed: the switch is no language
        {{QStringLiteral("DE")}, 1036, 1036, "FR"},     // no switch character
        {{QStringLiteral("--DE")}, 0, 1031, "DE"},      // machine value
        {{QStringLiteral("-PL")}, 1036, 0x0409, "EN"},  // code page 1250 is not the program's
        {{}, 1049, 0x0409, "EN"},                       // nor 1251
        {{}, 2057, 2057, "EN"},
    };
    for (const Case &c : cases) {
        TRegistry reg;
        // Without this the user value of the previous row would still apply. A UserValue of 0
        // means that no setting is written, not that 0 is stored.
        reg.DeleteKey(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"));
        if (c.UserValue)
            SetUserLocale(c.UserValue);
        EXPECT_EQ(GetLanguageLocale(c.Args), c.Expected) << c.Args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(GetLanguageCode(c.Args), QLatin1String(c.Code)) << c.Args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(DesktopLookups, SpreadsheetProgramAndMailComeFromTheDesktop)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString apps = dir.filePath(QStringLiteral("data/applications"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(apps));
    // Answers only if the third argument is the spreadsheet type, as in "xdg-mime query default"
    // followed by a type.
    WriteFile(bin + QStringLiteral("/xdg-mime"),
              "#!/bin/sh\n[ \"$3\" = application/vnd.ms-excel ] && echo calc.desktop\nexit 0\n", true);
    WriteFile(bin + QStringLiteral("/calc"), "#!/bin/sh\nexit 0\n", true);
    WriteFile(apps + QStringLiteral("/calc.desktop"), "[Desktop Entry]\nExec=calc --calc %F\n");
    TEnvGuard data("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    // This folder does not exist, so desktop entries installed on the test machine cannot answer
    // the lookup.
    TEnvGuard dataDirs("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toUtf8());

    QList<TShellRequest> started;
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        started.append(r);
        return true;
    });
    {
        TEnvGuard path("PATH", bin.toUtf8());
        EXPECT_EQ(GetExcelPath(), bin + QStringLiteral("/calc"));
        EXPECT_FALSE(IsMapiAvailable());
        // A name that looks like an option is passed as an absolute path.
        EXPECT_TRUE(OpenInExcel(QStringLiteral("-rf \"book\".xls")));
        // The same PATH gave false three lines earlier, so the mail lookup has to notice a command
        // that appears while the program runs.
        WriteFile(bin + QStringLiteral("/xdg-email"), "#!/bin/sh\nexit 0\n", true);
        EXPECT_TRUE(IsMapiAvailable());
    }
    {
        // With no xdg-mime and no program on PATH the open fails before it reaches the handler,
        // which is why one request is counted below.
        TEnvGuard path("PATH", dir.filePath(QStringLiteral("empty")).toUtf8());
        EXPECT_TRUE(GetExcelPath().isEmpty());
        EXPECT_FALSE(OpenInExcel(QStringLiteral("/tmp/a.xls")));
    }
    // Put back ahead of the ASSERT, which may leave the test while the handler still refers to the
    // local list.
    SetShellHandler(previous);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].Kind, TShellRequest::StartProgram);
    EXPECT_EQ(started[0].Target, bin + QStringLiteral("/calc"));
    // The %F of the desktop entry becomes one argument, with the blank and the quotes in the name
    // left as they are.
    EXPECT_EQ(started[0].Arguments,
              QStringList({QStringLiteral("--calc"), QDir::current().absoluteFilePath(QStringLiteral("-rf \"book\".xls"))}));
}

} // namespace TestUtilsLanguage
