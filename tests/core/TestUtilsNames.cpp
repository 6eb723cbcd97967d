/*
 * Checks natural name ordering, the cleaning and splitting of file names, the search for free copy
 * and folder names, and a list of boxed integers. The comparison and text tests are tables of
 * input and expected result. The free-name tests work on real entries in a temporary folder,
 * because the functions look at the disk to see what is taken. They fill the numbered names step
 * by step, so the order of the steps within a test matters.
 */
#include "core/text/UnitIntegerList.h"
#include "core/text/UnitUtilsNames.h"

#include "platform/UnitException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace TestUtilsNames {

// Reduces a result to -1, 0 or 1, since only the sign of CompareNatural counts. For 7 it gives 1 -
// 0 = 1, for -7 it gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CompareNatural, OrdersNamesByTheirFirstNumber)
{
    struct Case { const char *A, *B; int Expected; };
    // In "a1b10" against "a1b9" the first numbers are both 1, so the rest is plain text and "b10"
    // sorts before "b9" because '1' is below '9'. Letter case and leading zeros do not count:
    // "file007" equals "File7". With "file07a" and "file7b" the numbers tie and the letters after
    // them decide.
    const Case cases[] = {
        {"Batch 2", "Batch 10", -1},
        {"Batch 10", "batch 11", -1},
        {"abc", "ABC", 0},
        {"x1", "y1", -1},
        {"a1b10", "a1b9", -1}, // only the first run compares by value
        {"file2", "file10", -1},
        {"file007", "File7", 0},
        {"file07a", "file7b", -1},
        {"a10", "b2", -1},      // text before the digits decides first
        {"1abc", "abc1", -1},   // digits at different places: plain text order
        {"abc", "abc1", -1},
        {"", "", 0},
        // Runs longer than a 64-bit number compare by value too.
        {"n123456789012345678901234567890", "n99", 1},
        {"n18446744073709551616", "n18446744073709551615", 1},
        {"n99999999999999999999999", "n100000000000000000000000", -1},
        {"n00000000000000000000000000001x", "n1y", -1},
        {"n000000000000000000000000000000", "n0", 0},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.A), b = QString::fromUtf8(c.B);
        EXPECT_EQ(Sign(CompareNatural(a, b)), c.Expected) << c.A << " vs " << c.B;
        // Swapped arguments must give the opposite sign, or std::sort could not rely on the
        // comparison.
        EXPECT_EQ(Sign(CompareNatural(b, a)), -c.Expected) << c.B << " vs " << c.A;
    }
}

TEST(CompareNatural, SortsAListOfBatchNames)
{
    // The last name holds 10 to the power of 20, more than an unsigned 64-bit number can hold, and
    // must still sort last.
    QStringList names{QStringLiteral("batch 11"), QStringLiteral("Batch 2"), QStringLiteral("Batch 10"),
                      QStringLiteral("Batch 1"), QStringLiteral("Batch 100000000000000000000")};
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return CompareNatural(a, b) < 0; });
    EXPECT_EQ(names, QStringList({QStringLiteral("Batch 1"), QStringLiteral("Batch 2"), QStringLiteral("Batch 10"),
                                  QStringLiteral("batch 11"), QStringLiteral("Batch 100000000000000000000")}));
}

TEST(FileNames, MakeValidFileNameTrimsAndReplacesForbiddenCharacters)
{
    struct Case { QString In, Out; };
    // In the first row the leading blank and dots go and the colon becomes a blank. It joins the
    // blank already there, and the two are not merged. Dashes are trimmed from the ends too. A
    // name made of dots alone becomes empty, so a caller has to be ready for an empty result.
    const Case cases[] = {
        {QStringLiteral(" ..Batch: 1/2"), QStringLiteral("Batch  1 2")},
        {QStringLiteral("a*b?c\"d<e>f|g\\h:i/j"), QStringLiteral("a b c d e f g h i j")},
        {QStringLiteral("..."), QString()},
        {QStringLiteral("-x-"), QStringLiteral("x")},
        {QStringLiteral("Ok.tsb. "), QStringLiteral("Ok.tsb")},
        {QStringLiteral("\tTab\x01in"), QStringLiteral("Tab\x01in")}, // inner control characters stay
        {QStringLiteral("caf\u00E9 \u00B5m"), QStringLiteral("caf\u00E9 \u00B5m")},
        {QString::fromUtf16(u"a\0b", 3), QStringLiteral("a b")},      // no file name holds a NUL
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeValidFileName(c.In), c.Out) << c.In.toStdString();
    for (char ch : QByteArray("\"*/:<>?\\|"))
        EXPECT_FALSE(IsValidFileNameChar(QLatin1Char(ch))) << ch;
    // Blank, dot and dash are valid characters here even though MakeValidFileName trims them at
    // the ends of a name.
    for (char ch : QByteArray("aZ09 .-_()[]{}'!#$%&+,;=@^`~"))
        EXPECT_TRUE(IsValidFileNameChar(QLatin1Char(ch))) << ch;
}

TEST(FileNames, SmallNameHelpers)
{
    struct Case { const char *Path, *Name; };
    // Both '/' and '\' end the folder part, and the last dot starts the extension, so "b.2.tsd"
    // gives "b.2". The only dot of ".hidden" is its first character, which leaves an empty name.
    for (const Case &c : {Case{"/data/Site A/Batch 1.tsb", "Batch 1"}, Case{"Site A\\b.2.tsd", "b.2"},
                          Case{"noext", "noext"}, Case{"/data/.hidden", ""}, Case{"/data/dir/", ""}})
        EXPECT_EQ(ExtractFileNameNoExt(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Name)) << c.Path;

    // Control characters are removed, not replaced by blanks: "a", tab, "b" becomes "ab".
    EXPECT_EQ(StripControlChars(QStringLiteral("a\tb\r\nc\x1F d")), QStringLiteral("abc d"));
    // A letter after a blank or dash becomes upper case, while one after a digit does not, so
    // "3rd" stays.
    EXPECT_EQ(ProperCase(QStringLiteral("hello wORLD-foo 3rd x")), QStringLiteral("Hello World-Foo 3rd X"));
    // Positions count from 1 and 0 means not found. The ';' at index 2 gives 3 although ',' comes
    // first in the delimiter list: the earliest place in the text wins.
    EXPECT_EQ(FirstDelimiter(QStringLiteral(",;"), QStringLiteral("ab;c,d")), 3);
    EXPECT_EQ(FirstDelimiter(QStringLiteral(",;"), QStringLiteral("abc")), 0);
    EXPECT_EQ(FirstNonDigit(QStringLiteral("123a4")), 4);
    // Here 0 means that the whole text is digits.
    EXPECT_EQ(FirstNonDigit(QStringLiteral("1234")), 0);
    EXPECT_EQ(FirstNonDigit(QStringLiteral("\u0661")), 1); // only '0'..'9' are digits
}

class FreeNameTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // Adds the name unchanged, so a trailing '/' as in "Site/" survives into the expected path.
    QString Path(const QString &name) const { return FDir.path() + QLatin1Char('/') + name; }
    void Touch(const QString &name)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir FDir;
};

TEST_F(FreeNameTest, MakeCopyNameTakesTheFirstFreeCopyName)
{
    Touch(QStringLiteral("A.tsb"));
    EXPECT_EQ(MakeCopyName(Path(QStringLiteral("A.tsb"))), Path(QStringLiteral("Copy of A.tsb")));
    Touch(QStringLiteral("Copy of A.tsb"));
    EXPECT_EQ(MakeCopyName(Path(QStringLiteral("A.tsb"))), Path(QStringLiteral("Copy (2) of A.tsb")));
    // A folder or a dangling link takes a name as well.
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("Copy (2) of A.tsb"))));
    // QFile::exists follows links and reports false for one whose target is missing. A search
    // resting on it alone would offer this name, though the folder already has an entry there.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone")), Path(QStringLiteral("Copy (3) of A.tsb"))));
    EXPECT_EQ(MakeCopyName(Path(QStringLiteral("A.tsb"))), Path(QStringLiteral("Copy (4) of A.tsb")));
    // A folder path keeps its trailing '/'.
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("Site"))));
    EXPECT_EQ(MakeCopyName(Path(QStringLiteral("Site/"))), Path(QStringLiteral("Copy of Site/")));
}

TEST_F(FreeNameTest, MakeCopyNameRaisesWhenAllTwoHundredAreTaken)
{
    // B.tsd itself is not created: the search looks at the copy names and does not need the source
    // to exist.
    Touch(QStringLiteral("Copy of B.tsd"));
    // The unnumbered copy and the numbers 2 to 199 make 199 taken names, which leaves (200) as the
    // last one allowed.
    for (int n = 2; n <= 199; ++n)
        Touch(QStringLiteral("Copy (%1) of B.tsd").arg(n));
    EXPECT_EQ(MakeCopyName(Path(QStringLiteral("B.tsd"))), Path(QStringLiteral("Copy (200) of B.tsd")));
    Touch(QStringLiteral("Copy (200) of B.tsd"));
    // Caught by hand instead of with EXPECT_THROW, because the message text is checked too.
    try {
        MakeCopyName(Path(QStringLiteral("B.tsd")));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to copy, too many \"Copy of\" files"));
    }
}

TEST_F(FreeNameTest, MakeUniqueNameNumbersFromTwo)
{
    const QString folder = FDir.path(); // without the trailing '/'
    EXPECT_EQ(MakeUniqueName(folder, QStringLiteral("New Folder"), QString()), Path(QStringLiteral("New Folder")));
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("New Folder"))));
    // The folder may be given with or without its trailing '/'; the result has exactly one between
    // folder and name.
    EXPECT_EQ(MakeUniqueName(folder + QLatin1Char('/'), QStringLiteral("New Folder"), QString()),
              Path(QStringLiteral("New Folder (2)")));
    Touch(QStringLiteral("Batch.tsb"));
    Touch(QStringLiteral("Batch (2).tsb"));
    EXPECT_EQ(MakeUniqueName(folder, QStringLiteral("Batch"), QStringLiteral(".tsb")), Path(QStringLiteral("Batch (3).tsb")));
    // The plain name and the numbers 2 to 200 are now all taken, so the search gives up with an
    // exception rather than going on to 201.
    for (int n = 3; n <= 200; ++n)
        Touch(QStringLiteral("Batch (%1).tsb").arg(n));
    EXPECT_THROW(MakeUniqueName(folder, QStringLiteral("Batch"), QStringLiteral(".tsb")), Exception);
}

TEST(IntegerList, BoxesValuesAndFindsTheLastMatch)
{
    TIntegerList list;
    TIntegerItem *first = list.Add(7);
    EXPECT_EQ(first->Value, 7);
    list.Add(-3);
    list.Add(7);
    EXPECT_EQ(list.Count(), 3);
    // The value 7 is at index 0 and at index 2, and the higher index is returned.
    EXPECT_EQ(list.IndexOf(7), 2);
    EXPECT_EQ(list.IndexOf(42), -1);
    // The pointer that Add returned is still the stored item after two more values were added.
    EXPECT_EQ(list.GetItem(0), first);
    list.Delete(2);
    EXPECT_EQ(list.IndexOf(7), 0);
    // Two items are left, so 2 is one past the last valid index. Bad indexes raise, while a search
    // that finds nothing returns -1.
    EXPECT_THROW(list.Delete(2), Exception);
    EXPECT_THROW(list.GetItem(-1), Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(-3), -1);
}

} // namespace TestUtilsNames
