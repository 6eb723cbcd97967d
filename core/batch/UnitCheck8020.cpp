/*
 * Judges a batch against up to four rules, each switched on by a setting, and sums them up in one
 * status. Settings are looked up on every check without being created, and a missing one reads as
 * false or zero, which leaves its rule off. Each enabled rule first tests whether the batch has
 * the limit or nominal it needs, then passes or fails. RuleStatusText turns a status into its
 * localised text.
 */
#include "core/batch/UnitCheck8020.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitPerformance.h"

#include <cmath>

namespace Check8020Impl {

// A setting's item without adding it (a check never writes the settings).
const TSettingsItem *Present(const char *name)
{
    TSettings &settings = Settings();
    const int index = settings.IndexOf(QString::fromLatin1(name));
    return index < 0 ? nullptr : settings.GetItem(index);
}

bool Flag(const char *name)
{
    const TSettingsItem *item = Present(name);
    return item && item->GetAsBoolean();
}

int Integer(const char *name)
{
    const TSettingsItem *item = Present(name);
    return item ? item->GetAsInteger() : 0;
}

double Real(const char *name)
{
    const TSettingsItem *item = Present(name);
    return item ? item->GetAsFloat() : 0.0;
}

// Nearest integer, halves to the even one.
std::int64_t RoundEven(double x)
{
    return std::llrint(x);
}

} // namespace Check8020Impl

std::uint8_t Check8020Rules(const TBatchItem &batch, std::uint8_t &limitStatus, std::uint8_t &valuesStatus, int &count,
                            std::uint8_t &meanStatus, std::uint8_t &multipleStatus)
{
    using namespace Check8020Impl;
    // Rules that are switched off keep this status.
    limitStatus = valuesStatus = meanStatus = multipleStatus = RuleStatusNotEnabled;

    if (Flag("8020PercentOfValuesEnable")) {
        const int which = Integer("8020PercentOfValuesWhich");
        if (!batch.GetRuleLimitApplied(which)) {
            valuesStatus = RuleStatusNotAvailable;
        } else {
            // Compared in tenths of a percent.
            const double percent = batch.GetPercentBelowRuleLimit(which);
            // The setting is a fraction while the batch gives a percentage, hence the factors 1000
            // and 10. With 0.2 allowed, the bound is 200 tenths: 20.04 percent rounds to 200 and
            // passes, 20.06 rounds to 201 and fails.
            const double allowed = Real("8020PercentOfValuesBeforeFail");
            valuesStatus = RoundEven(percent * 10) > RoundEven(allowed * 1000) ? RuleStatusFail : RuleStatusPass;
        }
    }
    if (Flag("8020PercentOfLimitEnable")) {
        if (!batch.GetRuleLimitApplied(Integer("8020PercentOfLimitWhich"))) {
            limitStatus = RuleStatusNotAvailable;
        } else {
            // The count is written here and nowhere else in the check, so it keeps the caller's
            // value when this rule is off or not available. One reading counted is enough to fail.
            count = batch.Count8020Below();
            limitStatus = count != 0 ? RuleStatusFail : RuleStatusPass;
        }
    }
    // The highest reading may equal the multiple: with a nominal of 100 and a multiple of 3, a
    // maximum of 300 passes and anything above fails.
    if (Flag("8020MultipleOfNominalEnable")) {
        if (!batch.NominalApplied)
            multipleStatus = RuleStatusNotAvailable;
        else
            multipleStatus = Integer("8020MultipleOfNominal") * batch.Nominal < batch.GetMax() ? RuleStatusFail
                                                                                                : RuleStatusPass;
    }
    // A mean equal to the nominal passes.
    if (Flag("8020MeanAboveNominalEnable")) {
        if (!batch.NominalApplied)
            meanStatus = RuleStatusNotAvailable;
        else
            meanStatus = batch.GetMean() < batch.Nominal ? RuleStatusFail : RuleStatusPass;
    }

    const std::uint8_t all[] = {valuesStatus, limitStatus, multipleStatus, meanStatus};
    bool failed = false;
    for (std::uint8_t s : all) {
        // A rule that cannot be judged outweighs any failure, wherever it stands in the array.
        // Rules that are off affect nothing, so a batch with all four off passes.
        if (s == RuleStatusNotAvailable)
            return RuleStatusNotAvailable;
        failed = failed || s == RuleStatusFail;
    }
    return failed ? RuleStatusFail : RuleStatusPass;
}

T8020Result Check8020Rules(const TBatchItem &batch, int &count)
{
    T8020Result r;
    r.Overall = Check8020Rules(batch, r.LimitStatus, r.ValuesStatus, count, r.MeanStatus, r.MultipleStatus);
    return r;
}

QString RuleStatusText(int status)
{
    switch (status) {
    case RuleStatusPass: return LoadResStringCached(SRuleStatusPass);
    case RuleStatusFail: return LoadResStringCached(SRuleStatusFail);
    case RuleStatusNotEnabled: return LoadResStringCached(SRuleStatusNotEnabled);
    case RuleStatusNotAvailable: return LoadResStringCached(SRuleStatusNotAvailable);
    // An unknown status raises an exception instead of giving empty text, unlike the name lookups
    // for batch codes.
    default: throw Exception(LoadResStringCached(SInvalid8020Status));
    }
}
