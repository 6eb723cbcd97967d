// Panelwright's language: chosen by a switch or the machine's setting from
// the language files it shares with the main program.
#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitLanguage.h"
#include "tests/common/TestEnvGuard.h"
#include "tests/common/TestExternalTools.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace PanelwrightLanguageTest {

using namespace Panelwright;

struct Fixture
{
    QTemporaryDir Languages;
    QTemporaryDir Machine;
    TEnvGuard MachineRegistry{"TESSALY_REGISTRY_MACHINE_DIR", Machine.path().toUtf8()};
    Fixture()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(PANELWRIGHT_LANGUAGES "/Tessaly.deu.lng"),
                                Languages.filePath(QStringLiteral("Tessaly.deu.lng"))));
    }
    ~Fixture() { ResetLanguage(); }
    void SetMachineLocale(const char *id)
    {
        QFile ini(Machine.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Software\\Vostrel\\Tessaly\\Language]\nlocaleid=") + id + "\n");
    }
};

TEST(PanelwrightLanguage, SwitchOrMachineSettingChoosesTheLanguage)
{
    struct Case
    {
        QStringList Arguments;
        const char *MachineLocale; // null: none set
        std::uint32_t Locale;
    };
    const Case cases[] = {
        {{"/DE", "128", "64"}, nullptr, 1031},
        {{"-de"}, "1033", 1031},        // the switch wins over the machine
        {{"/EN", "128", "64"}, "1031", 0x0409},
        {{"/FR"}, "0x0407", 1031},      // no French file: the machine's language
        {{}, "1031", 1031},
        {{"/DEU"}, "2057", 0x0409},     // not a language code; English (UK) is English
        {{"/de"}, "garbage", 1031},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        Fixture f;
        if (c.MachineLocale)
            f.SetMachineLocale(c.MachineLocale);
        EXPECT_EQ(InitializeLanguage(c.Arguments, f.Languages.path()), c.Locale);
        EXPECT_EQ(CurrentLocale(), c.Locale);
    }
}

TEST(PanelwrightLanguage, TheWindowShowsTheGermanTexts)
{
    Fixture f;
    ASSERT_EQ(InitializeLanguage({QStringLiteral("/DE"), QStringLiteral("128"), QStringLiteral("64")},
                                 f.Languages.path()),
              1031u);
    TFormMain form;
    EXPECT_EQ(form.ActionImportGraphic->text(), QStringLiteral("Grafik importieren"));
    EXPECT_EQ(form.ActionUndo->text(), QStringLiteral("Rückgängig"));
    EXPECT_EQ(form.ActionClear->toolTip(), QStringLiteral("Entwurfsbereich löschen"));
    form.Image().Modified = true;
    form.UpdateActions();
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Geändert"));
    // A text the file does not give stays English.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Panelwright"));
}

TEST(PanelwrightLanguage, LanguageFilesWithoutALocaleAreNoLanguage)
{
    QTemporaryDir dir;
    for (const auto &[name, text] : {std::pair{"a-broken.lng", "[Language]\nName=Broken\n[Strings]\nSPwUndo=x\n"},
                                     std::pair{"b-dutch.lng", "[Language]\nName=Nederlands\nLocaleID=1043\n"},
                                     std::pair{"c-dutch-again.lng", "[Language]\nLocaleID=0x413\n"}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QList<TLanguageInfo> languages = InstalledLanguages(dir.path());
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages[0].LocaleID, BuiltInLocaleID);
    EXPECT_EQ(languages[1].Name, QStringLiteral("Nederlands"));
    EXPECT_EQ(LanguageCodeOf(1043), QStringLiteral("NL"));
}

TEST(PanelwrightLanguage, LanginitEndsAtOnceWithoutAWindow)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESSALY_SHELL_FOLDERS_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PANELWRIGHT_EXE), {QStringLiteral("-langinit")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The language folder it shares with the main program is made on the way.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("LocalAppData/Tessaly/Languages"))).exists());
}

// The main program's wizard starts "panelwright" from its own folder: the
// build links it there, as an installation puts both in one folder.
TEST(PanelwrightStart, TheProgramStandsBesideTheMainProgram)
{
    const QFileInfo beside(QFileInfo(QStringLiteral(TESSALY_EXE)).dir().filePath(QStringLiteral("panelwright")));
    EXPECT_TRUE(beside.isExecutable()) << beside.filePath().toStdString();
    EXPECT_EQ(beside.canonicalFilePath(), QFileInfo(QStringLiteral(PANELWRIGHT_EXE)).canonicalFilePath());
}

} // namespace PanelwrightLanguageTest
