// The memo item: field tokens, report tags, calculations, conditions,
// paging through the readings, line layout and its two editors.
#include "core/xml/GmXml.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchList.h"
#include "reports/pages/UnitFormExpressionTest.h"
#include "reports/pages/UnitFormMemoEditor.h"
#include "reports/pages/UnitMemoFields.h"
#include "reports/pages/UnitPageItemMemo.h"
#include "reports/pages/UnitReport.h"
#include "tests/reports/ChartTestSupport.h"
#include "tests/reports/ReportTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace TestPageItemMemoImpl {

using ChartTestSupport::FillBatch;
using ChartTestSupport::SetShownLimits;

// A 200 x 150 mm inner page at 4 pixels per millimetre with its batches.
struct TMemoPage
{
    TPage Page;
    TBatchList Batches;
    QImage Image{800, 600, QImage::Format_RGB32};

    TMemoPage()
    {
        Page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
        Page.Property(QStringLiteral("PageOrientation")).SetAsInteger(2);
        Page.Property(QStringLiteral("PageWidth")).SetAsFloat(200);
        Page.Property(QStringLiteral("PageHeight")).SetAsFloat(150);
        // Type 1 is the inner page. In FieldsByPageKind it is the one type of 0, 1 and 2 on which
        // memos show batch and tag values, so the tests that check values depend on this setting.
        Page.Property(QStringLiteral("PageType")).SetAsInteger(1);
        // The pixel tests scan the whole image and expect no dark pixel outside the item, so
        // nothing but the items may leave ink on the page.
        Page.Footer = false;
        // The page holds a pointer to the fixture's own list. Batches added or cleared later are
        // therefore seen by the page, and by pages assigned from it, without setting this again.
        Page.BatchList = &Batches;
    }
    // The resolution is the number of decimals shown, so 1 gives "20.2" and 0 gives "20".
    // Cancelled values add rows to the batch but do not count as readings: four values and one
    // cancelled give 5 rows and 4 readings. Names follow the count after adding, so the first
    // batch is B1, and LastBatchIndex moves to the new batch with each call.
    TBatchItem *AddBatch(int resolution, const std::vector<double> &values, const std::vector<double> &cancelled = {})
    {
        TBatchItem *b = Batches.Add();
        FillBatch(*b, buMicrons, resolution, values, cancelled);
        b->Name = QStringLiteral("B%1").arg(Batches.Count());
        Page.LastBatchIndex = Batches.Count() - 1;
        return b;
    }
    // Position and size are in millimetres. The default box of 80 x 40 at (10, 10) covers 320 x
    // 160 pixels from (40, 40) in the drawn image.
    TPageItemMemo *AddMemo(const QString &text, double l = 10, double t = 10, double w = 80, double h = 40)
    {
        auto *memo = Page.CreateItem<TPageItemMemo>();
        memo->Property(QStringLiteral("Left")).SetAsFloat(l);
        memo->Property(QStringLiteral("Top")).SetAsFloat(t);
        memo->Property(QStringLiteral("Width")).SetAsFloat(w);
        memo->Property(QStringLiteral("Height")).SetAsFloat(h);
        memo->Property(QStringLiteral("Text")).SetAsString(text);
        return memo;
    }
    void Draw()
    {
        // Wiped on every call, because DrawnInTheConditionsColour draws twice and expects no red
        // pixel of the first pass to remain after the second.
        Image.fill(Qt::white);
        QPainter p(&Image);
        Page.Draw(p, QRect(0, 0, 800, 600));
    }
};

// Calculations only (fields and tags are the other steps of drawing).
QString Calc(TPageItemMemo &memo, const QString &text)
{
    // ReplaceCalculations edits the string it is given, so it gets a copy. It also records on the
    // memo the highest reading number used per column, which some tests check in HighestReadings
    // after calling this.
    QString t = text;
    memo.ReplaceCalculations(t);
    return t;
}

// The text after fields, tags and calculations, as drawing makes it.
QString Substituted(TPageItemMemo &memo)
{
    // This must come first, since ReplaceFields only puts in what FieldValues already holds and
    // shows "-" for values never filled. Calculations run last and so see the text with fields and
    // tags already in place.
    memo.FillFieldValues();
    QString t = memo.ReplaceFields(memo.Property(QStringLiteral("Text")).GetAsString());
    memo.ReplaceCalculations(t);
    return t;
}

// The global report tag list and settings for one scope.
struct TGlobalsScope
{
    // Saves the global state and empties it. AutoSave has its own member because it is already off
    // when the settings are copied to FSettings. It goes off before the clearing, so no change
    // made in the scope happens with it on. Tests declare this object before the page, so the
    // globals are restored after the page and its batches are gone.
    TGlobalsScope()
    {
        FTags.Assign(&ReportTagList());
        ReportTagList().Clear();
        FAutoSave = Settings().AutoSave;
        Settings().AutoSave = false;
        FSettings.Assign(Settings());
        Settings().Clear();
    }
    // AutoSave comes back last, so that restoring the settings also happens with it off.
    ~TGlobalsScope()
    {
        ReportTagList().Assign(&FTags);
        Settings().Assign(FSettings);
        Settings().AutoSave = FAutoSave;
    }
    // The result of GetSetting is used at once, so it must yield an entry even for a name the
    // constructor has just cleared away.
    void Set(const char *name, const TSettingsValue &value)
    {
        Settings().GetSetting(QString::fromLatin1(name))->SetValue(value);
    }
    TBatchTagList FTags;
    TSettings FSettings;
    bool FAutoSave;
};

// ---- Tokens -----------------------------------------------------------------

TEST(MemoFields, TokensAndDisplayForms)
{
    // Fields are numbered 0 to 46. The assertion stops the test here if the count differs, because
    // the indexes used below rely on it.
    ASSERT_EQ(MemoFieldCount, 47);
    EXPECT_EQ(MemoFieldToken(0), "[BatchID]");
    EXPECT_EQ(MemoFieldToken(mfMeanAverage), "[MeanAverage]");
    EXPECT_EQ(MemoFieldToken(27), "[8020Rule]");
    EXPECT_EQ(MemoFieldToken(46), "[BatchColumnName]");
    EXPECT_EQ(MemoFieldDisplayToken(mfPageNumber), "[PageNumber]");
    const struct
    {
        const char *stored, *shown;
    } cases[] = {
        {"Mean [MeanAverage] of [BatchID]", "Mean [MeanAverage] of [BatchID]"},
        {"[meanaverage] stays", "[meanaverage] stays"},
        {"no tokens {R1}", "no tokens {R1}"},
    };
    // Each pair is checked in both directions. Stored and shown forms are equal in these rows, so
    // both conversions must leave the text as it is, including a token in the wrong case and a
    // name in braces.
    for (const auto &c : cases) {
        EXPECT_EQ(TokensToDisplay(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown));
        EXPECT_EQ(DisplayToTokens(QString::fromLatin1(c.shown)), QString::fromLatin1(c.stored));
    }
}

// ---- Properties and registry ------------------------------------------------

TEST(PageItemMemo, NewItemShowsItsNameInEightPointArialTopLeft)
{
    TMemoPage m;
    TPageItemMemo *first = m.Page.CreateItem<TPageItemMemo>();
    TPageItemMemo *second = m.Page.CreateItem<TPageItemMemo>();
    // Names are numbered per page and class, and the text of a new item starts as its name. That
    // is why the drawing check further down finds ink without setting any text.
    EXPECT_EQ(first->Name(), "Memo1");
    EXPECT_EQ(second->Name(), "Memo2");
    EXPECT_EQ(second->Property("Text").GetAsString(), "Memo2");
    EXPECT_EQ(first->Property("FontName").GetAsString(), "Arial");
    EXPECT_EQ(first->Property("FontSize").GetAsInteger(), 8);
    EXPECT_EQ(first->Property("FontSize").Options().first(), "2");
    EXPECT_EQ(first->Property("FontSize").Options().last(), "72");
    EXPECT_EQ(first->Property("FontColor").Caption(), "FontColour");
    EXPECT_EQ(first->Property("Alignment").GetAsInteger(), 0);
    // Alignments are numbered row by row, as row * 3 + column. Option 8 is row 2, column 2, hence
    // bottom right; AlignmentPlacesTheBlock splits the number the same way.
    EXPECT_EQ(first->Property("Alignment").Options().at(8), "Bottom Right");
    EXPECT_EQ(first->Property("Text").Kind(), pkMemoText);
    EXPECT_FALSE(first->Property("Text").AllowTextEdit());
    EXPECT_NE(first->Property("Text").EditorForm(), nullptr);
    EXPECT_EQ(first->Property("Expression").Kind(), pkExpression);
    EXPECT_NE(first->Property("Expression").EditorForm(), nullptr);
    EXPECT_TRUE(IsPageItemClassRegistered("TPageItemMemo"));
    // Properties must stay sorted by name without regard to case; each one is compared with the
    // one before it.
    for (int i = 1; i < first->Properties().Count(); ++i)
        EXPECT_LE(first->Properties()[i - 1]->Name().compare(first->Properties()[i]->Name(), Qt::CaseInsensitive), 0);

    // Its name is drawn in black near the top left corner of the item.
    first->Property(QStringLiteral("Left")).SetAsFloat(10);
    first->Property(QStringLiteral("Top")).SetAsFloat(10);
    first->Property(QStringLiteral("Width")).SetAsFloat(50);
    first->Property(QStringLiteral("Height")).SetAsFloat(20);
    m.Draw();
    int dark = 0, elsewhere = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // The item covers 200 x 80 pixels from (40, 40), but only its upper left 100 x 40
            // pixels count as inside. Text that is centred, or aligned right or bottom, would
            // therefore land in "elsewhere" and fail, even though it is still within the item.
            const bool inside = x >= 40 && x < 40 + 100 && y >= 40 && y < 40 + 40;
            if (qGray(m.Image.pixel(x, y)) < 128)
                (inside ? dark : elsewhere) += 1;
        }
    EXPECT_GT(dark, 20);
    EXPECT_EQ(elsewhere, 0);
}

TEST(PageItemMemo, SurvivesTheReportFileAndTheClipboardForm)
{
    TMemoPage m;
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("Mean [MeanAverage]\r\n{BATCH_AVERAGE,2}"));
    memo->Property(QStringLiteral("Expression")).SetAsString(QStringLiteral("ExpressionLeft=1\r\nChangeText=True\r\n"));
    memo->Property(QStringLiteral("Bold")).SetAsBoolean(true);
    TGmXML doc;
    // The page is saved into a node tree and loaded again from the same tree, so no XML text is
    // written or parsed. The CR LF pairs in the text and in the expression must come back
    // unchanged.
    m.Page.SaveToXml(doc.Nodes().AddElement(QStringLiteral("Page"))->Children(), false);
    TPage copy;
    copy.LoadFromXml(doc.Nodes().FindByName(QStringLiteral("Page"))->Children(), true, false);
    ASSERT_EQ(copy.Count(), 1);
    ASSERT_EQ(copy[0]->ClassName(), "TPageItemMemo");
    EXPECT_EQ(copy[0]->Property("Text").GetAsString(), memo->Property("Text").GetAsString());
    EXPECT_EQ(copy[0]->Property("Expression").GetAsString(), memo->Property("Expression").GetAsString());
    EXPECT_TRUE(copy[0]->Property("Bold").GetAsBoolean());
}

// ---- Fields -----------------------------------------------------------------

TEST(PageItemMemo, FieldValuesOfABatch)
{
    // The readings are chosen for easy numbers: 100 + 110 + 120 + 90 = 420, over 4 gives the mean
    // 105, and the range is 120 - 90 = 30. With limits 95 and 115 only 90 is too low and only 120
    // too high, each 1 of 4 or 25%. The cancelled 500 shows up in the row count but in neither the
    // mean nor the maximum.
    TGlobalsScope globals;
    // The two fractions are shown as percentages without a sign, 0.8 as "80" and 0.2 as "20",
    // while the multiple 2 is shown as it is.
    globals.Set("8020PercentOfLow", QStringLiteral("0.8"));
    globals.Set("8020PercentOfValuesBeforeFail", QStringLiteral("0.2"));
    globals.Set("8020MultipleOfNominal", 2);
    globals.Set("8020MeanAboveNominalEnable", true);
    TMemoPage m;
    TBatchItem *b = m.AddBatch(1, {100, 110, 120, 90}, {500});
    b->Description = QStringLiteral("Deck");
    b->Note = QStringLiteral("Painted");
    // The file path field shows the folder without the page's base folder, so "/data/root/site/"
    // under "/data/root/" becomes "site/".
    b->Folder = QStringLiteral("/data/root/site/");
    m.Page.BaseFolder = QStringLiteral("/data/root/");
    m.Page.PageNumber = 7;
    SetShownLimits(*b, true, 95, true, 115);
    // Nominal and offset are kept in the batch's own units, so values meant as shown microns are
    // converted first. Passing 100 directly would not have to show as 100.0.
    b->SetNominal(b->FromDisplayUnits(100));
    b->SetNominalApplied(true);
    b->Tags.Add(QStringLiteral("Site"), QStringLiteral("North"));
    b->Tags.Add(QStringLiteral("Job"), QStringLiteral("7"));
    // With this gauge type the probe serial number must show as "-", although the next line gives
    // the batch one.
    b->GaugeTypeID = QStringLiteral("NO_GAUGE");
    b->ProbeSerialNumber = QStringLiteral("P-1");
    b->Offset = b->FromDisplayUnits(2);
    TPageItemMemo *memo = m.AddMemo(QString());
    memo->FillFieldValues();
    const struct
    {
        // The bytes c2 b5 are the micro sign in UTF-8, which is why the values are read with
        // fromUtf8. A hex escape takes in every hex digit after it; it ends here only because "m"
        // is not one, so a unit starting with a to f would need a split literal.
        int field;
        const char *value;
    } cases[] = {
        {mfBatchID, "B1 - Deck"},
        {mfFilePath, "site/"},
        {mfRows, "5"},
        {mfReadings, "4"},
        {mfHighLimit, "115.0 \xc2\xb5m"},
        {mfLowLimit, "95.0 \xc2\xb5m"},
        {mfNote, "Painted"},
        {mfMeanAverage, "105.0 \xc2\xb5m"},
        {mfMax, "120.0 \xc2\xb5m"},
        {mfMin, "90.0 \xc2\xb5m"},
        {mfRange, "30.0 \xc2\xb5m"},
        {mfBelowLowLimit, "1"},
        {mfAboveHighLimit, "1"},
        {mfPerBelowLowLimit, "25.0%"},
        {mfPerAboveHighLimit, "25.0%"},
        {mfPageNumber, "7"},
        {mfNominal, "100.0 \xc2\xb5m"},
        {mf8020Rule, "Pass"},
        {mfNumberBelowReasonable, "-"},
        {mfMeanAboveNominal, "Pass"},
        {mfMaxBelowMultipleOfNominal, "-"},
        {mf8020PercentOfLow, "80"},
        {mf8020PercentOfValuesBeforeFail, "20"},
        {mf8020MultipleOfNominal, "2"},
        {mfCustomTagNames, "Site\r\nJob"},
        {mfCustomTagValues, "North\r\n7"},
        {mfProbeSerialNumber, "-"}, // no gauge
        {mfGaugeType, "-"},
        {mfOffset, "2.0 \xc2\xb5m"},
        {mfBatchGroupName, "B1"},
        {mfBatchColumnName, "Deck"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(memo->FieldValues[size_t(c.field)], QString::fromUtf8(c.value)) << MemoFieldName(c.field).toStdString();

    // With "Averaged" the count says from how many it was averaged.
    globals.Set("Averaged", true);
    globals.Set("AveragedCount", 3);
    // FieldValues is a snapshot, so a changed setting shows only after filling again. Four
    // readings, each averaged from 3, give "4 averaged from 12".
    memo->FillFieldValues();
    EXPECT_EQ(memo->FieldValues[mfReadings], "4 averaged from 12");

    // A combined batch keeps the type but no note, tags, dates or limits.
    globals.Set("Combine", true);
    // "Averaged" is still on here. Note and tags become empty while limits and the 80/20 rule
    // become "-"; the mean is still worked out from the readings.
    memo->FillFieldValues();
    EXPECT_EQ(memo->FieldValues[mfNote], "");
    EXPECT_EQ(memo->FieldValues[mfCustomTagNames], "");
    EXPECT_EQ(memo->FieldValues[mfHighLimit], "-");
    EXPECT_EQ(memo->FieldValues[mf8020Rule], "-");
    EXPECT_EQ(memo->FieldValues[mfMeanAverage], QString::fromUtf8("105.0 \xc2\xb5m"));
    EXPECT_NE(memo->FieldValues[mfBatchType], "-");
}

TEST(PageItemMemo, FieldsByPageKind)
{
    TGlobalsScope globals;
    ReportTagList().Add(QStringLiteral("DUCTLIMIT"), QStringLiteral("60"));
    TMemoPage m;
    TBatchItem *b = m.AddBatch(1, {});
    b->Note = QStringLiteral("Painted");
    // The five parts cover a batch field, a statistic, a report tag, a field name in the wrong
    // case and an unknown name. Names are matched by exact case, so the last two must stay as
    // typed in all page kinds.
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("[Note]|[MeanAverage]|[DUCTLIMIT]|[note]|[Unknown]"));
    struct Case
    {
        int pageType;
        bool placeholder;
        const char *text;
    } cases[] = {
        {1, false, "Painted|-|60|[note]|[Unknown]"},
        {0, false,
         "Data values only available on inner pages|Data values only available on inner pages|Data values only "
         "available on inner pages|[note]|[Unknown]"},
        {2, false,
         "Data values only available on inner pages|Data values only available on inner pages|Data values only "
         "available on inner pages|[note]|[Unknown]"},
        {1, true, "[Note]|[MeanAverage]|[DUCTLIMIT]|[note]|[Unknown]"},
    };
    for (const Case &c : cases) {
        // The same memo serves all the cases. This works because Substituted fills the field
        // values again each time, after the page type and the placeholder mode have been changed.
        m.Page.Property(QStringLiteral("PageType")).SetAsInteger(c.pageType);
        m.Page.PlaceholderMode = c.placeholder;
        EXPECT_EQ(Substituted(*memo), QString::fromLatin1(c.text)) << c.pageType << c.placeholder;
    }
    // Without a batch every field is "-".
    m.Page.Property(QStringLiteral("PageType")).SetAsInteger(1);
    m.Page.PlaceholderMode = false;
    // The batch pointer b must not be used after this. The tag still gives 60 below, since tags
    // come from the global list and not from a batch.
    m.Batches.Clear();
    EXPECT_EQ(Substituted(*memo), "-|-|60|[note]|[Unknown]");
    // A memo that never looked its batch up (a new one, or a copy) shows "-"
    // too, and a copy keeps none of its source's values.
    TPageItemMemo *fresh = m.AddMemo(QStringLiteral("[Note]|[BatchID]"));
    // ReplaceFields is called directly here, without FillFieldValues, to reach the state in which
    // the memo has never looked up its batch.
    EXPECT_EQ(fresh->ReplaceFields(fresh->Property(QStringLiteral("Text")).GetAsString()), "-|-");
    m.AddBatch(1, {});
    m.Batches.GetItem(0)->Note = QStringLiteral("Painted");
    // Gives the source memo real values before the page is copied. Otherwise the "-" in the copy
    // would prove nothing.
    memo->FillFieldValues();
    TPage copy;
    copy.Assign(m.Page);
    // The copied memo is found by the index of its source, so Assign has to keep the order of the
    // items.
    auto *copied = dynamic_cast<TPageItemMemo *>(copy.GetItem(m.Page.IndexOf(memo)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::as_const(*copied).FieldValues[mfNote], "-");
    EXPECT_EQ(std::as_const(*memo).FieldValues[mfNote], "Painted");
}

TEST(PageItemMemo, ValuesPutInAreNotSearchedForTokensAgain)
{
    TGlobalsScope globals;
    ReportTagList().Add(QStringLiteral("T"), QStringLiteral("[T][T][T][T][T][T][T][T]"));
    TMemoPage m;
    TBatchItem *b = m.AddBatch(1, {1});
    // The note holds its own token, and the column name, which is the description, leads back to
    // the note. The tag T holds eight further [T]. If inserted text were scanned again, each pass
    // would multiply it and never finish. The note has no braces either, so the calculation step
    // leaves it alone and the result must equal the note exactly.
    b->Note = QStringLiteral("[Note][BatchColumnName][T]").repeated(1000);
    b->Description = QStringLiteral("[Note][T]").repeated(1000);
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("[Note]"));
    const QString text = Substituted(*memo);
    EXPECT_EQ(text, b->Note);
}

// ---- Calculations ------------------------------------------------------------

TEST(PageItemMemo, CalculationsTable)
{
    TGlobalsScope globals;
    ReportTagList().Add(QStringLiteral("DUCTLIMIT"), QStringLiteral("60"));
    ReportTagList().Add(QStringLiteral("WORDS"), QStringLiteral("sixty"));
    TMemoPage m;
    // The mean is 60.5 / 3 = 20.1667, shown as 20.2 at the batch's resolution or 20.167 with ",3".
    // The limits 15 and 25 serve the ABOVELIMIT and BELOWLIMIT rows; the cancelled 99 must not
    // become the fourth reading.
    TBatchItem *b = m.AddBatch(1, {10, 20.5, 30}, {99});
    SetShownLimits(*b, true, 15, true, 25);
    // The second column's first row is cancelled: its first reading is 8.
    TBatchItem *c = m.AddBatch(0, {7, 8, 9});
    c->SetReadingType(0, TReadingTypeSet{rtReading, rtCancelled});
    TPageItemMemo *memo = m.AddMemo(QString());
    // Set after the memo was created, so its paging tables must adapt to the second column before
    // [2] is used.
    m.Page.Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(2);
    const struct
    {
        // ABOVERANGE, BELOWRANGE and WITHINRANGE take the two bounds first, then the values. For
        // 10 to 20, the values 25 and 30 lie above and 5 below, while 10 and 20 themselves count
        // as within. The limit functions round to the batch's resolution before comparing: 14.96
        // becomes 15.0 and is not below 15, 14.94 becomes 14.9 and is. COEF(1;3) is the sample
        // deviation 1.414 over the mean 2, in percent: 70.7.
        const char *text, *expected;
    } cases[] = {
        {"{BATCH_AVERAGE}", "20.2"},           // resolution 1
        {"{BATCH_AVERAGE,3}", "20.167"},
        {"{AVERAGE(1;2;6)}", "3.0"},
        {"{STDEV(5)}", "0.0"},
        {"{AVERAGE(1;2;6),2}", "3.00"},
        {"{0.075,2}", "0.08"},                 // just below the half in binary: shown halves away
        {"{MAX(-5;-3)}", "-3.0"},
        {"{MIN(2;7)}", "2.0"},
        {"{TAN(0.7853981633974483)}", "1.0"},
        {"{LOGN(2;8)}", "3.0"},
        {"{ABOVERANGE(10;20;5;15;25;30)}", "2.0"},
        {"{BELOWRANGE(10;20;5;15;25;30)}", "1.0"},
        {"{WITHINRANGE(10;20;10;20;21)}", "2.0"},
        {"{ABOVELIMIT(25.04;25.06;26)}", "2.0"},  // 25.04 is the high limit at resolution
        {"{BELOWLIMIT(14.96;14.94;1)}", "2.0"},
        {"{COEF(1;3)}", "70.7"},
        {"{SQR(3)+SQRT(16)+ABS(-1)}", "14.0"},
        {"{ROUND(2.5)}{ROUND(3.5)}{TRUNC(-2.7)}{INT(2.7)}{FRAC(2.75),2}", "2.04.0-2.02.00.75"},
        {"{R1}", "10.0"},
        {"{I1}", "1.0"},
        {"{R3}", "30.0"},
        {"{R4}", ""},                          // only three counted readings
        {"{r1}", "0.0"},                       // not a reading name: unhandled
        {"{DUCTLIMIT}", "60.0"},
        {"{ductlimit*2,0}", "120"},
        {"{WORDS}", ""},                       // a tag that is no number
        {"{BATCH_READINGS[0]}", ""},
        {"{BATCH_READINGS[3]}", ""},
        {"{BATCH_READINGS[x]}", ""},
        {"{BATCH_READINGS[2],0}", "2"},
        {"{R1[2]}", "8.0"},                    // the first counted reading of the second column
        {"{BATCH_MAX[2]-BATCH_MIN[2],0}", "1"},
        {"{BATCH_NOMINAL}", ""},               // not applied
        {"{BATCH_HIGHLIMIT}", "25.0"},
        {"{1/0}", ""},
        {"{SQRT(-1)}", ""},
        {"{5!,0}", "120"},
        {"{171!}", ""},
        {"{1,x}", ""},
        {"{1,}", "1"},
        {"{1, 2}", ""},
        {"a}b{1}", "a}b{1}"},                 // a "}" before the first "{" stops the search
        {"{1}{", "1.0{"},
        {"{{1}}", "}"},                        // "{1" fails
        {"{}", ""},
    };
    // ROUND takes halves to the even number, 2.5 to 2 and 3.5 to 4, unlike the final formatting,
    // which takes them away from zero. 171! exceeds the range of a double and ends empty. After
    // the comma nothing means no decimals, but a blank or a letter makes the calculation fail. A
    // calculation runs from the first "{" to the next "}", so "{{1}}" fails on "{1" and leaves the
    // last brace behind.
    for (const auto &cs : cases)
        EXPECT_EQ(Calc(*memo, QString::fromLatin1(cs.text)), QString::fromLatin1(cs.expected)) << cs.text;

    // Without a batch the format is three decimals and batch names fail.
    m.Batches.Clear();
    EXPECT_EQ(Calc(*memo, QStringLiteral("<{BATCH_AVERAGE}>")), "<>");
    EXPECT_EQ(Calc(*memo, QStringLiteral("{AVERAGE(1;2)}")), "1.500");
    EXPECT_EQ(Calc(*memo, QStringLiteral("{DUCTLIMIT}")), "60.000");
    // The value 0 lies below the range 1 to 2, yet the result is empty: the range functions need a
    // batch even when all their numbers are written out.
    EXPECT_EQ(Calc(*memo, QStringLiteral("{BELOWRANGE(1;2;0)}")), "");
    EXPECT_EQ(Calc(*memo, QStringLiteral("{UNKNOWN}")), "");

    // Placeholder mode evaluates nothing.
    m.Page.PlaceholderMode = true;
    EXPECT_EQ(Calc(*memo, QStringLiteral("{1+1} and {R1}")), "[CALC] and [CALC]");
    // The reading in {R1} is not recorded because it was not evaluated. The 0 also shows that the
    // highest readings of earlier calls, such as {R3} in the table, do not linger.
    EXPECT_EQ(memo->HighestReadings[0], 0);
}

TEST(PageItemMemo, HostileCalculationsEndEmpty)
{
    TMemoPage m;
    m.AddBatch(1, {1, 2});
    TPageItemMemo *memo = m.AddMemo(QString());
    // Plain arithmetic would give 1, but 50,000 nested brackets would use up the stack of a parser
    // that recurses without a limit. The calculation must end empty and leave the text around it
    // intact.
    const QString deep = u'{' + QString(50000, u'(') + u'1' + QString(50000, u')') + u'}';
    EXPECT_EQ(Calc(*memo, QStringLiteral("a") + deep + QStringLiteral("b")), "ab");
    // Many calculations are read in one pass.
    EXPECT_EQ(Calc(*memo, QStringLiteral("{1,0}").repeated(20000)), QString(20000, u'1'));
    // A reading far beyond the batch fails without stepping past anything.
    EXPECT_EQ(Calc(*memo, QStringLiteral("{R2147483647}")), "");
    // A number too large for a reading is no reading name: unhandled, 0.
    EXPECT_EQ(Calc(*memo, QStringLiteral("{I99999999999}")), "0.0");
}

// ---- Paging -----------------------------------------------------------------

// Lays the page out as the report layout does: copies of a working page
// until every item is complete; returns the calculated texts per copy.
QStringList Layout(TMemoPage &m, int memoIndex = 0, int maxCopies = 50)
{
    // Puts the template back to its first readings, so that Layout can be called several times on
    // one page, as several tests do.
    m.Page.ResetPages();
    TPage work;
    work.Assign(m.Page);
    QStringList texts;
    for (int n = 0; n < maxCopies; ++n) {
        TPage output;
        // The copy is taken before CompletePage, so it keeps the reading offsets of this page
        // while the working page moves on.
        output.Assign(work);
        auto *memo = dynamic_cast<TPageItemMemo *>(output[memoIndex]);
        // The evaluation happens on the copy, so the working page learns nothing from it.
        // CompletePage has to find the highest readings of its own memos to know how far to
        // advance.
        texts << Calc(*memo, memo->Property(QStringLiteral("Text")).GetAsString());
        work.CompletePage();
        // Checked after the page is completed, so a layout has at least one copy. A layout that
        // never completes ends after maxCopies and fails the comparison instead of hanging.
        if (work.AllComplete())
            break;
    }
    return texts;
}

TEST(PageItemMemo, ReadingsPageThroughTheBatch)
{
    TMemoPage m;
    m.AddBatch(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The highest name is R5, so each page advances by 5: readings 1 to 5, 6 to 10, then 11 and
    // 12. On the last page R3 to R5 are empty and only their separating spaces remain. I1 gives
    // the number of the page's first reading: 1, 6 and 11.
    m.AddMemo(QStringLiteral("{R1} {R2} {R3} {R4} {R5} {I1}"));
    EXPECT_EQ(Layout(m), QStringList({"1 2 3 4 5 1", "6 7 8 9 10 6", "11 12    11"}));

    // Two memos, up to R5 and up to R10: both advance by 10.
    m.AddMemo(QStringLiteral("{R10}"), 100, 10, 50, 20);
    EXPECT_EQ(Layout(m, 0), QStringList({"1 2 3 4 5 1", "11 12    11"}));
    EXPECT_EQ(Layout(m, 1), QStringList({"10", ""}));
}

TEST(PageItemMemo, ColumnCountChangedAfterCreationNeverReadsPastTheTables)
{
    TMemoPage m;
    m.AddBatch(0, {1, 2, 3});
    m.AddBatch(0, {4, 5, 6, 7});
    m.AddBatch(0, {8, 9});
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("{R2[3]}|{R1}"));
    // The tables must start with a single column, or the growth tested below would not take place.
    ASSERT_EQ(memo->ReadingOffsets.size(), 1u);
    // More columns: the tables grow and the third column pages too.
    m.Page.Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(3);
    EXPECT_EQ(Calc(*memo, memo->Property(QStringLiteral("Text")).GetAsString()), "9|1");
    EXPECT_EQ(memo->HighestReadings.size(), 3u);
    // Entry 2 belongs to the third column, and R2[3] is the highest name used there. That column
    // steps by 2 and is used up after one page, while the first steps by 1 through its three
    // readings, which gives "9|1", "|2" and "|3".
    EXPECT_EQ(memo->HighestReadings[2], 2);
    EXPECT_EQ(Layout(m), QStringList({"9|1", "|2", "|3"}));
    // Fewer columns: the third column has no entry and reads without paging.
    m.Page.Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(1);
    // With no entry for the third column its offset stays 0, so it shows 9 on every page. The
    // first column alone decides that there are three pages.
    EXPECT_EQ(Layout(m), QStringList({"9|1", "9|2", "9|3"}));
    EXPECT_EQ(memo->GetReadingOffset(2), 0);
    EXPECT_EQ(memo->GetHighestReading(2), 0);
    // No columns at all, or absurdly many.
    m.Page.Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(0);
    // Without columns nothing pages, so the layout is complete after one copy, though both
    // readings still show their first values.
    EXPECT_EQ(Layout(m), QStringList({"9|1"}));
    m.Page.Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(2000000000);
    EXPECT_EQ(Layout(m), QStringList({"9|1", "|2", "|3"}));
    // The tables are capped, so an absurd column count cannot make the memo allocate that many
    // entries. The paging of the columns in use stays the same as with three.
    EXPECT_LE(memo->ReadingOffsets.size(), size_t(TPageItemMemo::MaxPagedColumns));
}

TEST(PageItemMemo, ReportLayoutRepeatsTheInnerPageOverTheReadings)
{
    TBatchList batches;
    FillBatch(*batches.Add(), buMicrons, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    TReport templ;
    TPage *page = templ.AddPage();
    page->Property(QStringLiteral("PageType")).SetAsInteger(1);
    page->BatchList = &batches;
    auto *memo = page->CreateItem<TPageItemMemo>();
    memo->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("{R1} {R2} {R3} {R4} {R5}"));
    TReport out;
    // Unlike Layout above, this goes through the report itself. Expand settles the number of
    // pages, here 12 readings at 5 a page, so 3; MaterialisePages then provides pages 0 to 2, both
    // ends included, before their items are read.
    out.Expand(templ);
    ASSERT_EQ(out.Count(), 3);
    out.MaterialisePages(templ, 0, 2);
    const char *expected[] = {"1 2 3 4 5", "6 7 8 9 10", "11 12   "};
    for (int i = 0; i < 3; ++i) {
        auto *copy = dynamic_cast<TPageItemMemo *>(out[i]->GetItem(0));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Calc(*copy, copy->Property(QStringLiteral("Text")).GetAsString()), expected[i]) << i;
    }
}

TEST(PageItemMemo, EveryLayoutPagesAgainAfterTheTemplateWasEvaluated)
{
    TMemoPage m;
    m.AddBatch(0, {1, 2, 3});
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("{R1}"));
    // Asking for the highest reading evaluates the text on demand and leaves Evaluated set on the
    // template. Neither this nor what the first layout leaves behind may cut short the paging of
    // the layouts that follow.
    EXPECT_EQ(memo->GetHighestReading(0), 1);
    EXPECT_TRUE(memo->Evaluated);
    EXPECT_EQ(Layout(m), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Layout(m), QStringList({"1", "2", "3"}));
}

TEST(PageItemMemo, HugeReadingNumberEndsThePaging)
{
    TMemoPage m;
    m.AddBatch(0, {1, 2, 3});
    // The number is the largest signed 32-bit value, so it becomes the step of the page. Adding it
    // to an offset must not overflow to a negative position; one step passes the three readings
    // and ends the paging after the first page.
    m.AddMemo(QStringLiteral("{R2147483647}{R1}"));
    const QStringList texts = Layout(m);
    EXPECT_EQ(texts, QStringList({"1"}));
}

// ---- Conditions ----------------------------------------------------------------

TEST(PageItemMemo, ConditionChangesColourOrText)
{
    TMemoPage m;
    TBatchItem *b = m.AddBatch(0, {10, 30});
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("x"));
    // Compare code 1 means greater than. Colours have red in the lowest byte, so 255 is pure red,
    // as DrawnInTheConditionsColour confirms on the image.
    const QString red = QStringLiteral("ExpressionLeft=BATCH_MAX\r\nExpressionRight=BATCH_HIGHLIMIT\r\n"
                                       "ExpressionCompare=1\r\nChangeColor=True\r\nColorTrue=255\r\nColorFalse=0\r\n"
                                       "ChangeText=False\r\nTextTrue=\r\nTextFalse=\r\n");
    memo->Property(QStringLiteral("Expression")).SetAsString(red);
    struct Case
    {
        // BATCH_MAX is 30, so only the limit 25 meets the condition; 30 is not greater than 30.
        // When the limit is not applied the right side has no value, and the colour must stay as
        // passed in rather than become ColorFalse.
        bool applied;
        double high;
        int colour;
    } cases[] = {{true, 25, 255}, {true, 30, 0}, {true, 35, 0}, {false, 25, 0x00123456}};
    for (const Case &c : cases) {
        SetShownLimits(*b, false, 0, c.applied, c.high);
        // A starting colour that neither outcome sets, so an untouched colour can be told from
        // ColorFalse, which is 0.
        int colour = 0x00123456;
        QString text = QStringLiteral("x");
        memo->ApplyExpression(colour, text);
        EXPECT_EQ(colour, c.colour) << c.applied << " " << c.high;
        EXPECT_EQ(text, "x");
    }

    // The compare codes, and a text replaced as a whole.
    const struct
    {
        // A code that is not known, such as -1, counts as a condition not met and gives TextFalse,
        // even with equal sides.
        int compare;
        const char *left, *right, *text;
    } compares[] = {
        {0, "1", "2", "T"}, {0, "2", "1", "F"}, {1, "2", "1", "T"}, {2, "2", "2", "T"}, {3, "2", "2", "T"},
        {4, "1", "2", "F"}, {5, "1", "2", "T"}, {6, "1", "2", "F"}, {-1, "1", "1", "F"},
    };
    for (const auto &c : compares) {
        // The settings are parted by a bare LF here and by CR LF in the first expression of this
        // test; both must be read. ChangeColor is left out, which counts as off, so the colour
        // keeps its 5.
        memo->Property(QStringLiteral("Expression"))
            .SetAsString(QStringLiteral("ExpressionLeft=%1\nExpressionRight=%2\nExpressionCompare=%3\nChangeText=True\n"
                                        "TextTrue=T\nTextFalse=F")
                             .arg(QString::fromLatin1(c.left), QString::fromLatin1(c.right))
                             .arg(c.compare));
        int colour = 5;
        QString text = QStringLiteral("x");
        memo->ApplyExpression(colour, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.compare;
        EXPECT_EQ(colour, 5);
    }

    // A failing side changes nothing; no condition changes nothing.
    for (const char *expression : {"ExpressionLeft=1/0\nExpressionRight=1\nChangeText=True\nTextFalse=F",
                                   "ExpressionLeft=\nExpressionRight=1\nChangeText=True\nTextFalse=F", ""}) {
        memo->Property(QStringLiteral("Expression")).SetAsString(QString::fromLatin1(expression));
        int colour = 5;
        QString text = QStringLiteral("x");
        // Getting "F" here would mean that a side without a value was taken as a condition not
        // met. An empty side fails just as 1/0 does.
        memo->ApplyExpression(colour, text);
        EXPECT_EQ(text, "x") << expression;
    }
}

TEST(PageItemMemo, DrawnInTheConditionsColour)
{
    TMemoPage m;
    TBatchItem *b = m.AddBatch(0, {10, 30});
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("MMMM"));
    memo->Property(QStringLiteral("FontSize")).SetAsInteger(20);
    memo->Property(QStringLiteral("Expression"))
        .SetAsString(QStringLiteral("ExpressionLeft=BATCH_MAX\nExpressionRight=BATCH_HIGHLIMIT\nExpressionCompare=1\n"
                                    "ChangeColor=True\nColorTrue=255\nColorFalse=0"));
    // Only exact matches count. The edges of smoothed glyphs are blends with the white ground, so
    // the font is set to 20 points to give enough pixels in the pure colour.
    auto count = [&m](QRgb colour) {
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                n += m.Image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    SetShownLimits(*b, false, 0, true, 20);
    m.Draw();
    EXPECT_GT(count(qRgb(255, 0, 0)), 20);
    SetShownLimits(*b, false, 0, true, 40);
    m.Draw();
    EXPECT_EQ(count(qRgb(255, 0, 0)), 0);
    // Shows that the text was drawn in ColorFalse, so the missing red does not come from an empty
    // page.
    EXPECT_GT(count(qRgb(0, 0, 0)), 20);
}

// ---- Layout -------------------------------------------------------------------

TEST(PageItemMemo, LinesByWordsAndLineFeeds)
{
    TMemoPage m;
    TPageItemMemo *memo = m.AddMemo(QString());
    // A fixed 10 pixels per character makes the line breaks independent of the installed fonts.
    auto width = [](const QString &word) { return int(word.size()) * 10; };
    const struct
    {
        // A word keeps the space after it, and that space counts: "aa bb " is exactly 60 wide and
        // still fits. A word wider than the line stays whole on its own line. One line feed at the
        // end opens no further line, two leave one empty line. Tabs and carriage returns are
        // dropped, which turns the seven characters of the sixth case, counted from 0, into "abc
        // d".
        const char *text;
        int width;
        bool wrap;
        QStringList lines;
    } cases[] = {
        {"two words", 10, false, {"two words"}},
        {"two words", 10, true, {"two ", "words"}},
        {"aa bb cc dd", 60, true, {"aa bb ", "cc dd"}},
        {"abc\r\n", 100, false, {"abc"}},
        {"abc\r\n\r\n", 100, false, {"abc", ""}},
        {"abc\n\n\n", 100, false, {"abc", "", ""}},
        {"a\tb\rc d", 100, false, {"abc d"}},
        {"", 100, false, {}},
        {"averyveryverylongword x", 30, true, {"averyveryverylongword ", "x"}},
    };
    for (const auto &c : cases) {
        // The same memo is laid out for each case, so LayoutLines must replace the lines of the
        // previous call, not add to them.
        memo->LayoutLines(QString::fromLatin1(c.text), width, c.width, c.wrap);
        EXPECT_EQ(memo->Lines, c.lines) << c.text;
    }
}

TEST(PageItemMemo, AlignmentPlacesTheBlock)
{
    TMemoPage m;
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("MM"), 50, 50, 50, 50); // 200 x 200 pixels at (200, 200)
    memo->Property(QStringLiteral("FontSize")).SetAsInteger(20);
    // Returns the smallest rectangle around all dark pixels; uniting with the empty starting
    // rectangle gives just the first pixel's square.
    auto inkBox = [&m]() {
        QRect box;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (qGray(m.Image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    for (int a = 0; a < 9; ++a) {
        memo->Property(QStringLiteral("Alignment")).SetAsInteger(a);
        m.Draw();
        const QRect ink = inkBox();
        ASSERT_FALSE(ink.isEmpty()) << a;
        EXPECT_TRUE(QRect(200, 200, 200, 200).contains(ink)) << a;
        const int column = a % 3, row = a / 3;
        const QPoint centre = ink.center();
        // The item spans pixels 200 to 400 both ways, so its thirds meet near 267 and 333. For
        // alignment 5, column 2 and row 1, the centre of the ink must lie right of 333 and between
        // 267 and 333 down.
        EXPECT_EQ(centre.x() < 267 ? 0 : centre.x() < 333 ? 1 : 2, column) << a;
        EXPECT_EQ(centre.y() < 267 ? 0 : centre.y() < 333 ? 1 : 2, row) << a;
    }
}

// ---- Editors ------------------------------------------------------------------

TEST(FormMemoEditor, ShowsDisplayTokensAndStoresTokens)
{
    TMemoPage m;
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("Mean [MeanAverage]\r\nend"));
    auto *form = dynamic_cast<TFormMemoEditor *>(MemoEditorForm());
    ASSERT_NE(form, nullptr);
    // Both calls give the same form, so it outlives this test and keeps whatever state is left in
    // it.
    ASSERT_EQ(form, MemoEditorForm());
    TProperty &text = memo->Property(QStringLiteral("Text"));
    // Has to be set before show, which loads the property's text into the editor. The editor works
    // with bare line feeds, and OK turns them back into CR LF before storing.
    form->EditedProperty = &text;
    form->show();
    EXPECT_EQ(form->MemoText->toPlainText(), "Mean [MeanAverage]\nend");
    EXPECT_EQ(form->StatusBarMemo->currentMessage(), text.Caption());
    form->ButtonOK->click();
    EXPECT_EQ(text.GetAsString(), "Mean [MeanAverage]\r\nend");
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // The "Page No." button replaces the selection with its display token.
    form->show();
    QTextCursor cursor = form->MemoText->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    // textCursor returns a copy, so the selection of "Mean" takes effect only once the cursor is
    // set back.
    form->MemoText->setTextCursor(cursor);
    ASSERT_EQ(form->FieldButtons.size(), MemoFieldCount);
    QPushButton *pageNo = form->FieldButtons[mfPageNumber];
    ASSERT_NE(pageNo, nullptr);
    EXPECT_EQ(pageNo->accessibleName(), "Page No.");
    pageNo->click();
    EXPECT_EQ(form->MemoText->toPlainText(), "[PageNumber] [MeanAverage]\nend");
    form->ButtonCancel->click();
    // Cancel drops the inserted token; the property still has the text stored by OK before.
    EXPECT_EQ(text.GetAsString(), "Mean [MeanAverage]\r\nend");
    for (int i = 0; i < MemoFieldCount; ++i)
        EXPECT_NE(form->FieldButtons[i], nullptr) << i;
    // The form is shared and the property belongs to this test's memo, so the pointer must be
    // dropped before the page is destroyed.
    form->EditedProperty = nullptr;
}

TEST(FormExpressionTest, ReadsAndWritesTheNineSettings)
{
    TMemoPage m;
    TPageItemMemo *memo = m.AddMemo(QStringLiteral("x"));
    TProperty &expression = memo->Property(QStringLiteral("Expression"));
    // The right side comes before the left and several settings are missing, so the form must find
    // them by name. Only the first "=" parts name and value, which keeps "low=ok" whole.
    expression.SetAsString(QStringLiteral("ExpressionRight=BATCH_HIGHLIMIT\r\nExpressionLeft=BATCH_MAX\r\n"
                                          "ExpressionCompare=1\r\nChangeColor=True\r\nColorTrue=255\r\n"
                                          "TextFalse=low=ok\r\n"));
    auto *form = dynamic_cast<TFormExpressionTest *>(ExpressionTestForm());
    ASSERT_NE(form, nullptr);
    form->EditedProperty = &expression;
    form->show();
    EXPECT_EQ(form->windowTitle(), "Memo Expression Test");
    EXPECT_EQ(form->EditExpressionLeft->text(), "BATCH_MAX");
    EXPECT_EQ(form->EditExpressionRight->text(), "BATCH_HIGHLIMIT");
    EXPECT_EQ(form->ComboBoxExpressionCompare->currentText(), "greater than");
    EXPECT_TRUE(form->CheckBoxChangeColor->isChecked());
    EXPECT_EQ(TFormExpressionTest::ColorBoxValue(*form->ColorBoxColorIfTrue), 255);
    EXPECT_EQ(TFormExpressionTest::ColorBoxValue(*form->ColorBoxColorIfFalse), 0); // unset: black
    EXPECT_FALSE(form->CheckBoxChangeText->isChecked());
    EXPECT_EQ(form->EditTextIfFalse->text(), "low=ok");
    form->CheckBoxChangeText->setChecked(true);
    form->EditTextIfTrue->setText(QStringLiteral("HIGH"));
    TFormExpressionTest::SetColorBoxValue(*form->ColorBoxColorIfFalse, 0x00123456);
    form->ButtonOK->click();
    // All nine settings are written in a fixed order, whatever order they were read in and even if
    // unset before. Colours are written in decimal: 0x00123456 is 1193046.
    EXPECT_EQ(expression.GetAsString(),
              "ExpressionLeft=BATCH_MAX\r\nExpressionRight=BATCH_HIGHLIMIT\r\nExpressionCompare=1\r\n"
              "ChangeColor=True\r\nColorTrue=255\r\nColorFalse=1193046\r\nChangeText=True\r\nTextTrue=HIGH\r\n"
              "TextFalse=low=ok\r\n");
    // What it wrote is what the memo reads.
    TBatchItem *b = m.AddBatch(0, {10, 30});
    // The maximum 30 is greater than the limit 20, so the condition is met and both the colour and
    // the text take their "true" values.
    SetShownLimits(*b, false, 0, true, 20);
    int colour = 0;
    QString text = QStringLiteral("x");
    memo->ApplyExpression(colour, text);
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(text, "HIGH");
    // As with the memo editor, the shared form must not keep a pointer to a property that ends
    // with this test.
    form->EditedProperty = nullptr;
}

} // namespace TestPageItemMemoImpl
