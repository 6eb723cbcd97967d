/*
 * Checks the settings store TSettings: its lookups, value conversions, string lists and XML file.
 * A store with AutoSave on is tied to a file by Open, after which each setter on an item writes
 * the file; a second store then opens the same file to show what was really saved. GetSetting does
 * more than read, as it adds a missing name as an unset item and moves a found one to the front,
 * so the order of calls matters in the expectations. The later tests feed in damaged, cut or
 * unreadable files and check that the original is not overwritten without a change by the user.
 */
#include "core/xml/GmXml.h"
#include "tests/core/TestFiles.h"
#include "core/settings/UnitSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SettingsTests {

using TestFiles::ReadFileBytes;
using TestFiles::WriteFileBytes;

// Gives each test an empty temporary folder of its own. File lies in a subfolder that does not
// exist yet, so a test that writes the file without Open must create that folder first.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        File = Dir.path() + "/Settings/settings.xml";
    }
    QTemporaryDir Dir;
    QString File;
};

TEST_F(SettingsTest, OpenCreatesTheFileAndWritesEveryChange)
{
    TSettings s;
    s.AutoSave = true;
    s.Open(File); // folder and file created
    ASSERT_TRUE(QFileInfo::exists(File));
    EXPECT_TRUE(ReadFileBytes(File).contains("<Settings"));

    s.GetSetting("BatchUnits")->SetAsInteger(2);
    s.GetSetting("ConstantScan")->SetAsBoolean(true);
    s.GetSetting("8020PercentOfLow")->SetAsFloat(0.8);
    // New names are appended; a name looked up again moves to the front.
    EXPECT_EQ(ReadFileBytes(File), "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <BatchUnits>2</BatchUnits>\r\n"
                               "  <ConstantScan>True</ConstantScan>\r\n  <8020PercentOfLow>0.8</8020PercentOfLow>\r\n"
                               "</Settings>\r\n");
    // Setting the same value again still matters here: the lookup moves ConstantScan to the front,
    // and the file then shows the new order ConstantScan, BatchUnits, 8020PercentOfLow.
    s.GetSetting("ConstantScan")->SetAsBoolean(true);
    const QByteArray bytes = ReadFileBytes(File);
    EXPECT_TRUE(bytes.contains("<8020PercentOfLow>0.8</8020PercentOfLow>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<ConstantScan>True</ConstantScan>"));
    EXPECT_TRUE(bytes.contains("<BatchUnits>2</BatchUnits>"));
    EXPECT_LT(bytes.indexOf("ConstantScan"), bytes.indexOf("BatchUnits"));
    EXPECT_LT(bytes.indexOf("BatchUnits"), bytes.indexOf("8020PercentOfLow"));

    TSettings back;
    back.Open(File);
    ASSERT_EQ(back.Count(), 3);
    // Names are found whatever their case. The three lookups each move their item to the front, so
    // the list goes from ConstantScan, BatchUnits, 8020PercentOfLow to 8020PercentOfLow,
    // ConstantScan, BatchUnits. AutoSave is not switched on for this store.
    EXPECT_EQ(back.GetSetting("batchunits")->GetAsInteger(), 2);
    EXPECT_TRUE(back.GetSetting("CONSTANTSCAN")->GetAsBoolean());
    EXPECT_DOUBLE_EQ(back.GetSetting("8020percentoflow")->GetAsFloat(), 0.8);
    EXPECT_EQ(back.GetItem(0)->Name, "8020PercentOfLow"); // found item moved to front, name as stored
    EXPECT_EQ(back.GetItem(1)->Name, "ConstantScan");
}

TEST_F(SettingsTest, LookUpMovesToFront)
{
    TSettings s;
    s.AddValue("A", QString("1"));
    s.AddValue("BatchUnits", QString("2"));
    s.AddValue("C", QString("3"));
    // IndexOf only reports the position, whereas GetSetting below turns A, BatchUnits, C into
    // BatchUnits, A, C.
    EXPECT_EQ(s.IndexOf("batchunits"), 1);
    TSettingsItem *item = s.GetSetting("batchunits");
    EXPECT_EQ(item->Name, "BatchUnits");
    // The same pointer as returned: moving an item does not replace the object, so a caller may
    // keep using it.
    EXPECT_EQ(s.GetItem(0), item);
    EXPECT_EQ(s.GetItem(1)->Name, "A");
    EXPECT_EQ(s.GetItem(2)->Name, "C");
    EXPECT_EQ(s.IndexOf("missing"), -1);
}

TEST_F(SettingsTest, UnsetReadsEmptyUntilTheFileHoldsIt)
{
    TSettings s;
    s.AutoSave = true;
    s.Open(File);
    // The lookup alone creates the item and, with AutoSave on, puts an empty element into the
    // file.
    TSettingsItem *item = s.GetSetting("NeverSet");
    EXPECT_TRUE(item->IsUnset());
    EXPECT_EQ(item->GetAsString(), "");
    EXPECT_EQ(item->GetAsInteger(), 0);
    EXPECT_FALSE(item->GetAsBoolean());
    EXPECT_TRUE(ReadFileBytes(File).contains("<NeverSet"));

    TSettings back;
    back.Open(File);
    ASSERT_EQ(back.IndexOf("NeverSet"), 0);
    // Once read from the file, the item counts as set to an empty text. The difference between
    // unset and empty is thus lost on saving.
    EXPECT_FALSE(back.GetSetting("NeverSet")->IsUnset());
    EXPECT_EQ(back.GetSetting("NeverSet")->GetAsString(), "");
}

TEST_F(SettingsTest, Conversions)
{
    // German writes a decimal comma, so "2.5" below shows that the conversion ignores the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TSettings s;
    TSettingsItem *i = s.Add();

    i->SetAsBoolean(true);
    EXPECT_EQ(i->GetAsString(), "True");
    i->SetAsBoolean(false);
    EXPECT_EQ(i->GetAsString(), "False");
    i->SetAsFloat(2.5);
    EXPECT_EQ(i->GetAsString(), "2.5");
    EXPECT_DOUBLE_EQ(i->GetAsFloat(), 2.5);
    i->SetAsInteger(-42);
    EXPECT_EQ(i->GetAsString(), "-42");
    QLocale::setDefault(QLocale::c());

    struct TCase
    {
        const char *Text;
        bool Bool;
        int Int;
        double Float;
    };
    // A text is true if it says "true" in any case or is a number other than zero. "2.5" is
    // therefore true, yet reads as integer 0 because it is no whole number. 99999999999 does not
    // fit 32 bits and also reads as 0, while its float value is kept.
    const TCase cases[] = {
        {"true", true, 0, 0},  {"FALSE", false, 0, 0}, {"1", true, 1, 1},      {"7", true, 7, 7},
        {"0", false, 0, 0},    {"abc", false, 0, 0},   {"2,5", false, 0, 0},   {"2.5", true, 0, 2.5},
        {"", false, 0, 0},     {" 12", true, 12, 12},  {"99999999999", true, 0, 99999999999.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        i->SetAsString(c.Text);
        // Any assigned text marks the item as set, even the empty one in the table.
        EXPECT_FALSE(i->IsUnset());
        EXPECT_EQ(i->GetAsBoolean(), c.Bool);
        EXPECT_EQ(i->GetAsInteger(), c.Int);
        EXPECT_DOUBLE_EQ(i->GetAsFloat(), c.Float);
    }
}

TEST_F(SettingsTest, StringsAndAssign)
{
    TSettings s;
    s.AddValue("A", std::int32_t(1));
    s.AddValue("B", QString("x"));
    QStringList lines;
    s.SaveToStrings(lines);
    EXPECT_EQ(lines, QStringList({"A=1", "B=x"}));

    TSettings t;
    // Only the first "=" separates name and value, so "K=v=w" gives "v=w". A line without "="
    // still becomes an item, hence the count of 3.
    t.LoadFromStrings({"K=v=w", "Empty=", "Bare"});
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.GetSetting("K")->GetAsString(), "v=w");
    EXPECT_FALSE(t.GetSetting("Empty")->IsUnset());

    TSettings target;
    target.AutoSave = true;
    target.Open(File);
    target.GetSetting("Old")->SetAsString("gone");
    // Assign replaces the items, so "Old" disappears, but the target keeps its own AutoSave. The
    // new items belong to the target, and the file is written at once, as the second store shows.
    target.Assign(s);
    EXPECT_TRUE(target.AutoSave);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetItem(0)->Owner, &target);
    TSettings back;
    back.Open(File);
    QStringList backLines;
    back.SaveToStrings(backLines);
    EXPECT_EQ(backLines, QStringList({"A=1", "B=x"}));
}

TEST_F(SettingsTest, EscapedTextsRoundTrip)
{
    TSettings s;
    s.AutoSave = true;
    s.Open(File);
    // Holds characters that XML must escape as well as some outside ASCII, so both escaping and
    // encoding are tested.
    const QString text = "a<b & 'c' > µ²";
    s.GetSetting("Text")->SetAsString(text);
    TSettings back;
    back.Open(File);
    EXPECT_EQ(back.GetSetting("Text")->GetAsString(), text);
}

TEST_F(SettingsTest, DamagedFileGivesNoSettingsAndIsKeptUntilAChange)
{
    QDir().mkpath(QFileInfo(File).absolutePath());
    // The stray end tags stand between intact settings. A and B could be read before the damage is
    // met, yet they must not be kept.
    const QByteArray damaged = "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <A>1</A>\r\n  <B>2</B>\r\n  </X></Y>\r\n"
                               "  <C>3</C>\r\n</Settings>\r\n";
    WriteFileBytes(File, damaged);
    TSettings s;
    s.AutoSave = true;
    // Open throws but leaves a usable, empty store that remembers the damage. The calls below
    // depend on that.
    EXPECT_THROW(s.Open(File), ESettingsFileError);
    EXPECT_TRUE(s.Damaged());
    // Nothing of the file: "A" reads unset, so its default applies.
    EXPECT_TRUE(s.GetSetting("A")->IsUnset());
    EXPECT_EQ(ReadFileBytes(File + ".damaged"), damaged);
    // Lookups and explicit saves leave the original as it is...
    s.SaveToFile(File);
    EXPECT_EQ(ReadFileBytes(File), damaged);
    // ...until the user changes a setting.
    s.GetSetting("D")->SetAsString("4");
    EXPECT_FALSE(s.Damaged());
    EXPECT_EQ(ReadFileBytes(File + ".damaged"), damaged);
    TSettings back;
    back.Open(File);
    EXPECT_EQ(back.GetSetting("D")->GetAsString(), "4");
}

// Copies cut short or with one damaged byte: each loads every setting, or
// loads none and is not saved over before a setting changes.
TEST_F(SettingsTest, CutOrDamagedCopiesLoadWholeOrAreNotSavedOver)
{
    TestFiles::NoDiskSync noSync;
    {
        TSettings s;
        s.AutoSave = true;
        s.Open(File);
        s.GetSetting("BatchUnits")->SetAsInteger(2);
        s.GetSetting("8020PercentOfLow")->SetAsFloat(0.8);
        s.GetSetting("ReportTitle")->SetAsString("Deck & rail 'A'");
        s.GetSetting("ShowGrid")->SetAsBoolean(true);
        s.GetSetting("Empty")->SetAsString("");
    }
    const QByteArray good = ReadFileBytes(File);
    for (const auto &copy : TestFiles::SpoiledCopies(good)) {
        WriteFileBytes(File, copy.Bytes);
        // Removes the copy left by the previous round, so that the one checked below must come
        // from this round.
        QFile::remove(File + ".damaged");
        TSettings s;
        s.AutoSave = true;
        try {
            s.Open(File);
            // All five settings or, in the handler, none: a partial load would look valid and be
            // saved over the rest.
            EXPECT_EQ(s.Count(), 5) << copy.What;
        } catch (const ESettingsFileError &) {
            EXPECT_EQ(s.Count(), 0) << copy.What;
            // Adds an unset item while AutoSave is on, which must not count as a change and
            // trigger a write.
            s.GetSetting("BatchUnits"); // a lookup of a default
            s.SaveToFile(File);
            EXPECT_EQ(ReadFileBytes(File), copy.Bytes) << copy.What;
            EXPECT_EQ(ReadFileBytes(File + ".damaged"), copy.Bytes) << copy.What;
        }
    }
}

// Inputs found by tests/fuzz/fuzz_settings: each either loads and, saved,
// loads back with the same settings, or is damage and is not saved over.
TEST_F(SettingsTest, WhatLoadsSavesToAFileThatLoadsTheSame)
{
    TestFiles::NoDiskSync noSync;
    QDir().mkpath(QFileInfo(File).absolutePath());
    const QString again = Dir.path() + "/again.xml";
    const char *inputs[] = {
        "<Settings><a/ >x</a/ ></Settings>", // "a/" was saved as an empty element "a"
        "<Settings><</></Settings>",         // "<" was saved as "<>"
        "<Settings>< /a>1</ /a></Settings>", // "/a" was saved as an end tag
        "<Settings>< ?a>1</ ?a></Settings>", // "?a" was saved as a skipped tag
        "<Settings><a b>1</a b><c=d>2</c=d><e/><>3</></Settings>", // odd names that do come back
    };
    for (const char *input : inputs) {
        SCOPED_TRACE(input);
        WriteFileBytes(File, input);
        QFile::remove(File + ".damaged");
        TSettings s;
        try {
            s.LoadFromFile(File);
        } catch (const ESettingsFileError &) {
            // Saving to the very path that failed to load must leave its bytes alone.
            s.SaveToFile(File);
            EXPECT_EQ(ReadFileBytes(File), input);
            continue;
        }
        // Without this check an input that loaded as nothing would pass, since the loop below
        // would have nothing to compare.
        ASSERT_GT(s.Count(), 0);
        s.SaveToFile(again);
        TSettings back;
        ASSERT_NO_THROW(back.LoadFromFile(again));
        ASSERT_EQ(back.Count(), s.Count());
        for (int i = 0; i < s.Count(); ++i) {
            // Compared by position, because GetSetting would reorder the list during the loop.
            EXPECT_EQ(back.GetItem(i)->Name, s.GetItem(i)->Name);
            EXPECT_EQ(back.GetItem(i)->GetAsString(), s.GetItem(i)->GetAsString());
        }
    }
}

TEST_F(SettingsTest, UnreadableFileIsNotReplaced)
{
    QDir().mkpath(File); // a folder where the file should be: cannot be read
    TSettings s;
    s.AutoSave = true;
    EXPECT_THROW(s.Open(File), ESettingsFileError);
    EXPECT_EQ(s.Count(), 0);
    // Changes stay in memory; the store does not try to replace the file.
    EXPECT_NO_THROW(s.GetSetting("A")->SetAsString("1"));
    EXPECT_EQ(s.GetSetting("A")->GetAsString(), "1");
    EXPECT_TRUE(QFileInfo(File).isDir());
}

} // namespace SettingsTests
