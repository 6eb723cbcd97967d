/*
 * Checks a localizer that reads translations from .lng files in one folder and falls back to the
 * English text compiled into the program. Setting the folder builds the list of languages,
 * switching loads the texts of one of them, and translating looks a text up by name. The tests use
 * localizers of their own, except the last two, which change process-wide state, the program's
 * localizer and a shell folder override, and undo it at the end.
 */
#include "platform/UnitLocalizer.h"
#include "platform/UnitShellFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TestLocalizer {

// Number, name and English text. The language files below refer to a text by its name; the number
// does not occur in them.
inline constexpr TResStringRec SCopyOf{1001, "SCopyOf", "Copy of %s"};
inline constexpr TResStringRec STwoLines{1002, "STwoLines", "one two"};
inline constexpr TResStringRec SUntranslated{1003, "SUntranslated", "Only English"};
inline constexpr TResStringRec SEmptyInFile{1004, "SEmptyInFile", "Fallback"};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class LocalizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // German with a BOM, CR LF ends, comments and escapes.
        WriteFile(FDir.filePath(QStringLiteral("German.lng")),
                  "\xEF\xBB\xBF; German texts\r\n[Language]\r\nName=Deutsch\r\nLocaleID=1031\r\n"
                  "[Strings]\r\nSCopyOf=Kopie von %s\r\n"
                  " STwoLines=eins\\nzwei\\tdrei\\\\n\\x\r\nSEmptyInFile=\r\n"
                  "no equals sign here\r\n# SUntranslated=commented out\r\n");
        // The locale id may be decimal, as in the German file, or hexadecimal. The literal is
        // split after \xA7 because the escape would otherwise take in the following a as a hex
        // digit.
        WriteFile(FDir.filePath(QStringLiteral("French.lng")),
                  "[Language]\nName=Fran\xC3\xA7" "ais\nLocaleID=0x040C\n[Strings]\nSCopyOf=Copie de %s\n");
        // Same locale as German: ignored, the first file by name wins.
        WriteFile(FDir.filePath(QStringLiteral("Zz German copy.lng")),
                  "[Language]\nName=Deutsch 2\nLocaleID=1031\n[Strings]\nSCopyOf=Falsch\n");
        // Not a language file: no locale.
        WriteFile(FDir.filePath(QStringLiteral("Broken.lng")), "[Language]\nName=Broken\n");
        // A valid language section under another extension: 1049 must not turn up in the list.
        WriteFile(FDir.filePath(QStringLiteral("notes.txt")), "[Language]\nLocaleID=1049\n");
        FLocalizer.SetLanguageFolder(FDir.path() + QLatin1Char('/'));
    }

    QTemporaryDir FDir;
    TLocalizer FLocalizer;
};

TEST_F(LocalizerTest, ListsEnglishFirstThenEachLanguageFileOnce)
{
    const QList<TLanguageInfo> langs = FLocalizer.Languages();
    ASSERT_EQ(langs.size(), 3);
    EXPECT_EQ(langs[0].LocaleID, 0x0409u);
    EXPECT_TRUE(langs[0].Native);
    EXPECT_TRUE(langs[0].FileName.isEmpty());
    // French comes before German because the list follows the file names, French.lng and
    // German.lng, not the names shown.
    EXPECT_EQ(langs[1].Name, QStringLiteral("Fran\u00E7ais"));
    EXPECT_EQ(langs[1].LocaleID, 0x040Cu);
    EXPECT_EQ(langs[2].Name, QStringLiteral("Deutsch"));
    EXPECT_FALSE(langs[2].Native);
    EXPECT_EQ(FLocalizer.DefaultLocale(), 0x0409u);
    EXPECT_EQ(FLocalizer.CurrentLocale(), 0x0409u);
    EXPECT_EQ(FLocalizer.IndexOfLocale(1031), 2);
    EXPECT_EQ(FLocalizer.IndexOfLocale(1049), -1);
}

TEST_F(LocalizerTest, TranslatesByNameAndFallsBackToEnglish)
{
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Copy of %s"));
    ASSERT_TRUE(FLocalizer.SwitchLanguage(1031));
    EXPECT_EQ(FLocalizer.CurrentLocale(), 1031u);
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Kopie von %s"));
    // The file holds \n and \t, which become a line end and a tab, a doubled backslash, which
    // becomes one, and \x, which is no known escape and stays as it is.
    EXPECT_EQ(FLocalizer.Translate(STwoLines), QStringLiteral("eins\nzwei\tdrei\\n\\x"));
    EXPECT_EQ(FLocalizer.Translate(SUntranslated), QStringLiteral("Only English"));
    // An empty value counts as not translated, so a half-finished file shows no blank texts.
    EXPECT_EQ(FLocalizer.Translate(SEmptyInFile), QStringLiteral("Fallback"));

    ASSERT_TRUE(FLocalizer.SwitchLanguage(0x040C));
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Copie de %s"));
    EXPECT_EQ(FLocalizer.Translate(STwoLines), QStringLiteral("one two")); // German texts gone

    ASSERT_TRUE(FLocalizer.SwitchLanguage(0x0409));
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Copy of %s"));
}

TEST_F(LocalizerTest, UnknownOrVanishedLanguageLeavesTheCurrentOne)
{
    ASSERT_TRUE(FLocalizer.SwitchLanguage(1031));
    EXPECT_FALSE(FLocalizer.SwitchLanguage(1049));
    EXPECT_EQ(FLocalizer.CurrentLocale(), 1031u);
    // The French file disappears after the list was read.
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("French.lng"))));
    // The list still names French, so the failure comes from reading the file, and it must not
    // cost the German texts already loaded.
    EXPECT_FALSE(FLocalizer.SwitchLanguage(0x040C));
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Kopie von %s"));
    // Re-reading a folder without the current language falls back to the default.
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("German.lng"))));
    // With only German.lng gone, the copy would take over locale 1031 and German would stay
    // available.
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("Zz German copy.lng"))));
    FLocalizer.RefreshLanguages();
    EXPECT_EQ(FLocalizer.CurrentLocale(), 0x0409u);
    EXPECT_EQ(FLocalizer.Translate(SCopyOf), QStringLiteral("Copy of %s"));
}

TEST(Localizer, NativeLanguageFileReplacesTheCompiledInEntry)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("English.ntv.lng")),
              "[Language]\nName=English (native)\nLocaleID=1033\n[Strings]\nSCopyOf=Duplicate of %s\n");
    WriteFile(dir.filePath(QStringLiteral("Dutch.lng")), "[Language]\nName=Nederlands\nLocaleID=1043\n");
    TLocalizer loc;
    loc.SetLanguageFolder(dir.path());
    const QList<TLanguageInfo> langs = loc.Languages();
    // 1033 is 0x0409, so the English file takes the place of the built-in entry: two languages,
    // not three. It stays first although Dutch.lng sorts before it.
    ASSERT_EQ(langs.size(), 2);
    EXPECT_EQ(langs[0].Name, QStringLiteral("English (native)"));
    EXPECT_TRUE(langs[0].Native);
    EXPECT_FALSE(langs[1].Native);
    // The current language was reloaded from the new folder.
    EXPECT_EQ(loc.Translate(SCopyOf), QStringLiteral("Duplicate of %s"));
}

TEST(Localizer, MissingFolderLeavesOnlyEnglish)
{
    TLocalizer loc;
    loc.SetLanguageFolder(QStringLiteral("/nonexistent/tessaly/languages/"));
    ASSERT_EQ(loc.Languages().size(), 1);
    EXPECT_EQ(loc.Translate(SUntranslated), QStringLiteral("Only English"));
    EXPECT_TRUE(loc.SwitchLanguage(0x0409));
}

TEST(Localizer, LoadResStringFollowsTheProgramLocalizer)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Italian.lng")),
              "[Language]\nName=Italiano\nLocaleID=1040\n[Strings]\nSUntranslated=Solo italiano\n");
    // LoadResString reads from this one localizer for the whole process, so the language and
    // folder set here would reach later tests if they were not reset.
    Localizer().SetLanguageFolder(dir.path());
    ASSERT_TRUE(Localizer().SwitchLanguage(1040));
    EXPECT_EQ(LoadResString(SUntranslated), QStringLiteral("Solo italiano"));
    ASSERT_TRUE(Localizer().SwitchLanguage(Localizer().DefaultLocale()));
    EXPECT_EQ(LoadResString(SUntranslated), QStringLiteral("Only English"));
    Localizer().SetLanguageFolder(QString());
}

TEST(Localizer, DefaultFolderIsUnderLocalApplicationData)
{
    SetShellFolderOverride(CSIDL_LOCAL_APPDATA, QStringLiteral("/home/u/.local/share"));
    EXPECT_EQ(DefaultLanguageFolder(), QStringLiteral("/home/u/.local/share/Tessaly/Languages/"));
    // The override would otherwise outlive this test.
    SetShellFolderOverride(CSIDL_LOCAL_APPDATA, QString());
}

} // namespace TestLocalizer
