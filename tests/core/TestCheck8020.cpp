// The 80/20 rules: each rule's verdict, the overall one and the texts.
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitCheck8020.h"

#include <gtest/gtest.h>

namespace TestCheck8020Impl {

// Puts the rule settings into the global store for one scope.
class TRuleSettings
{
public:
    // The flag is read here, before the body switches it off, because the destructor has to put
    // the old value back.
    TRuleSettings() : FAutoSave(Settings().AutoSave)
    {
        // AutoSave goes off first, so the Clear below and the Set calls of the test run with it
        // off.
        Settings().AutoSave = false;
        // The copy has to be taken before Clear, or there would be nothing to restore.
        FSaved.Assign(Settings());
        Settings().Clear();
    }
    // The values go back while AutoSave is still off, and the flag itself is restored last.
    ~TRuleSettings()
    {
        Settings().Assign(FSaved);
        Settings().AutoSave = FAutoSave;
    }
    // Returns the object so that calls can be chained on one line.
    TRuleSettings &Set(const char *name, const TSettingsValue &value)
    {
        Settings().GetSetting(QString::fromLatin1(name))->SetValue(value);
        return *this;
    }

private:
    bool FAutoSave;
    TSettings FSaved;
};

// `below` readings of 40 and the rest of 60 against low limit 50.
void FillBelowLow(TBatchItem &b, int total, int below)
{
    // The low rows come first: with total 10 and below 9, rows 0 to 8 read 40 and row 9 reads 60.
    b.SetRowCount(total);
    for (int i = 0; i < total; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, i < below ? 40.0 : 60.0);
    }
    b.SetLowLimit(50);
    // Setting the limit is not enough, the rules look at it once it is applied; two tests clear
    // this flag to get the not available status.
    b.SetLowLimitApplied(true);
}

TEST(Check8020, AllRulesOffPassWithoutTouchingTheCount)
{
    TRuleSettings s;
    TBatchItem b;
    FillBelowLow(b, 10, 9);
    // An odd start value, so that a rule which wrote the count would show.
    int count = -7;
    const T8020Result r = Check8020Rules(b, count);
    EXPECT_EQ(r.Overall, RuleStatusPass);
    EXPECT_EQ(r.LimitStatus, RuleStatusNotEnabled);
    EXPECT_EQ(r.ValuesStatus, RuleStatusNotEnabled);
    EXPECT_EQ(r.MeanStatus, RuleStatusNotEnabled);
    EXPECT_EQ(r.MultipleStatus, RuleStatusNotEnabled);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(RuleStatusText(r.Overall), "Pass");
}

TEST(Check8020, ValuesRuleComparesTenthsOfAPercent)
{
    // The share is rounded to tenths of a percent before it is compared with 200, and being equal
    // passes. 501 of 2500 is 200.4 tenths and becomes 200; 403 of 2000 is 201.5 tenths and becomes
    // 202.
    struct Case
    {
        int total, below;
        std::uint8_t status;
    } cases[] = {
        {1000, 200, RuleStatusPass}, // 20.0 %
        {1000, 201, RuleStatusFail}, // 20.1 %
        {2500, 501, RuleStatusPass}, // 20.04 % rounds to 200 tenths
        {2000, 403, RuleStatusFail}, // 20.15 % rounds to 202 tenths
    };
    TRuleSettings s;
    s.Set("8020PercentOfValuesEnable", true).Set("8020PercentOfValuesWhich", 1).Set("8020PercentOfValuesBeforeFail",
                                                                                     QStringLiteral("0.2"));
    for (const Case &c : cases) {
        TBatchItem b;
        FillBelowLow(b, c.total, c.below);
        int count = 0;
        const T8020Result r = Check8020Rules(b, count);
        EXPECT_EQ(r.ValuesStatus, c.status) << c.below << " of " << c.total;
        // With the other rules off, the overall verdict is that of the one enabled rule.
        EXPECT_EQ(r.Overall, c.status);
    }
    // Without an applied low limit the rule is not available.
    TBatchItem b;
    // No reading is below the limit, so an applied limit would give a pass; the status comes from
    // the cleared flag alone.
    FillBelowLow(b, 10, 0);
    b.SetLowLimitApplied(false);
    int count = 0;
    EXPECT_EQ(Check8020Rules(b, count).ValuesStatus, RuleStatusNotAvailable);
}

TEST(Check8020, MultipleAndMeanRulesAgainstTheNominal)
{
    TRuleSettings s;
    s.Set("8020MultipleOfNominalEnable", true).Set("8020MultipleOfNominal", 2).Set("8020MeanAboveNominalEnable", true);
    // Twice the nominal of 0.1 is 0.2. A largest reading equal to that passes, while 0.2005, or
    // 200.5 um against 200, fails.
    struct Case
    {
        double largest;
        std::uint8_t multiple;
    } cases[] = {{0.2005, RuleStatusFail}, {0.2, RuleStatusPass}};
    for (const Case &c : cases) {
        TBatchItem b; // microns, stored in millimetres: nominal 100 um
        b.BatchType = btCoating;
        b.BatchUnits = buMicrons;
        b.SetRowCount(2);
        b.SetReadingType(0, TReadingTypeSet{rtReading});
        b.SetReading(0, 0.1);
        b.SetReadingType(1, TReadingTypeSet{rtReading});
        b.SetReading(1, c.largest);
        b.SetNominal(0.1);
        b.SetNominalApplied(true);
        int count = 0;
        const T8020Result r = Check8020Rules(b, count);
        EXPECT_EQ(r.MultipleStatus, c.multiple) << c.largest;
        // The means are 0.15025 and 0.15, both above the nominal of 0.1, so this rule passes even
        // where the other one fails.
        EXPECT_EQ(r.MeanStatus, RuleStatusPass);
    }
    // One reading of 9.99 puts the mean just under the nominal of 10.
    TBatchItem low;
    low.SetRowCount(1);
    low.SetReadingType(0, TReadingTypeSet{rtReading});
    low.SetReading(0, 9.99);
    low.SetNominal(10);
    low.SetNominalApplied(true);
    int count = 0;
    EXPECT_EQ(Check8020Rules(low, count).MeanStatus, RuleStatusFail);
}

TEST(Check8020, MissingNominalMakesTheOverallStatusNotAvailableEvenOverAFailure)
{
    TRuleSettings s;
    s.Set("8020PercentOfValuesEnable", true).Set("8020PercentOfValuesWhich", 1);
    s.Set("8020PercentOfValuesBeforeFail", QStringLiteral("0.1"));
    s.Set("8020MultipleOfNominalEnable", true).Set("8020MeanAboveNominalEnable", true);
    TBatchItem b;
    // 5 of 10 is 50 %, far over the allowed 10 %, so the values rule fails. No nominal is applied,
    // which leaves the other two rules nothing to compare with.
    FillBelowLow(b, 10, 5);
    int count = 0;
    const T8020Result r = Check8020Rules(b, count);
    EXPECT_EQ(r.ValuesStatus, RuleStatusFail);
    EXPECT_EQ(r.MultipleStatus, RuleStatusNotAvailable);
    EXPECT_EQ(r.MeanStatus, RuleStatusNotAvailable);
    EXPECT_EQ(r.Overall, RuleStatusNotAvailable);
    EXPECT_EQ(RuleStatusText(r.Overall), "-");
}

TEST(Check8020, LimitRuleCountsReadingsBelowTheThreshold)
{
    // These parameters are kept apart from the settings that TRuleSettings restores, so the test
    // saves them here and puts them back at its end.
    const int which = Get8020Which();
    const double fraction = Get8020Fraction();
    Set8020Parameters(1, 0.8); // threshold 40 for low limit 50
    // The three changed readings of 30 lie below the threshold of 40 and are counted. Readings of
    // 45 are below the limit but not below the threshold, so the count is 0.
    struct Case
    {
        double low;
        int count;
        std::uint8_t status;
    } cases[] = {{30.0, 3, RuleStatusFail}, {45.0, 0, RuleStatusPass}};
    TRuleSettings s;
    s.Set("8020PercentOfLimitEnable", true).Set("8020PercentOfLimitWhich", 1);
    for (const Case &c : cases) {
        TBatchItem b;
        FillBelowLow(b, 10, 0);
        for (int i = 0; i < 3; ++i)
            b.SetReading(i, c.low);
        int count = -1;
        const T8020Result r = Check8020Rules(b, count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(r.LimitStatus, c.status);
    }
    TBatchItem none;
    FillBelowLow(none, 3, 0);
    none.SetLowLimitApplied(false);
    // A rule that is not available leaves the count as it was, whereas a passing one writes 0 over
    // the -1.
    int count = -1;
    EXPECT_EQ(Check8020Rules(none, count).LimitStatus, RuleStatusNotAvailable);
    EXPECT_EQ(count, -1);
    Set8020Parameters(which, fraction);
}

TEST(Check8020, BadSettingsAndStatusesRaise)
{
    TRuleSettings s;
    s.Set("8020PercentOfLimitEnable", true).Set("8020PercentOfLimitWhich", 5);
    TBatchItem b;
    int count = 0;
    EXPECT_THROW(Check8020Rules(b, count), Exception);
    // The index is the status value; the last two share one text.
    const char *texts[] = {"Pass", "Fail", "-", "-"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RuleStatusText(i), texts[i]);
    // EXPECT_THROW checks the type alone, so the message needs a try block.
    try {
        RuleStatusText(4);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid 80/20 Status type");
    }
    EXPECT_THROW(RuleStatusText(-1), Exception);
}

} // namespace TestCheck8020Impl
