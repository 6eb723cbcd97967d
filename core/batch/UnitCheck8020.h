#pragma once
// The 80/20 acceptance rules of a coating batch against its nominal or low
// limit. Four rules are switched on separately in the settings; each gives
// a status and together they give the overall one.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>
#include <cstdint>

class TBatchItem;

inline constexpr TResStringRec SRuleStatusPass{30510, "SRuleStatusPass", "Pass"};
inline constexpr TResStringRec SRuleStatusFail{30511, "SRuleStatusFail", "Fail"};
inline constexpr TResStringRec SRuleStatusNotEnabled{30512, "SRuleStatusNotEnabled", "-"};
inline constexpr TResStringRec SRuleStatusNotAvailable{30513, "SRuleStatusNotAvailable", "-"};
inline constexpr TResStringRec SInvalid8020Status{30514, "SInvalid8020Status", "Invalid 80/20 Status type"};

// Status values.
enum : std::uint8_t {
    RuleStatusPass = 0,
    RuleStatusFail = 1,
    RuleStatusNotEnabled = 2,
    RuleStatusNotAvailable = 3, // the limit the rule needs is not applied
};

struct T8020Result
{
    std::uint8_t Overall = RuleStatusPass;
    std::uint8_t LimitStatus = RuleStatusNotEnabled;    // readings below the 80/20 threshold
    std::uint8_t ValuesStatus = RuleStatusNotEnabled;   // share of readings below the limit
    std::uint8_t MeanStatus = RuleStatusNotEnabled;     // mean not below the nominal
    std::uint8_t MultipleStatus = RuleStatusNotEnabled; // no reading above m x nominal
};

// Reads the rule settings of the global store at each call (an unset
// setting is off, 0 or 0.0). `count` is written only when the limit rule is
// enabled and its limit applied. A "...Which" setting other than 0 or 1
// raises the batch's "Invalid limit applied requested".
std::uint8_t Check8020Rules(const TBatchItem &batch, std::uint8_t &limitStatus, std::uint8_t &valuesStatus, int &count,
                            std::uint8_t &meanStatus, std::uint8_t &multipleStatus);
T8020Result Check8020Rules(const TBatchItem &batch, int &count);

// "Pass", "Fail", "-", "-"; raises Exception "Invalid 80/20 Status type"
// for any other value.
QString RuleStatusText(int status);
