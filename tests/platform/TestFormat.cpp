/*
 * Checks FormatText, which fills printf-like placeholders from a list of QVariants, against a
 * table of formats and expected texts. Placeholders it cannot fill, whether unknown or without an
 * argument, must stay in the text as written.
 */
#include "platform/UnitFormat.h"

#include <gtest/gtest.h>

namespace TestFormat {

TEST(FormatText, FillsPlaceholdersInOrder)
{
    struct Case { const char *Format; std::initializer_list<QVariant> Args; const char *Result; };
    // 0.075 is stored as slightly less than 0.075, so rounding the binary value would give 0.07;
    // 0.08 comes from rounding the decimal digits as shown.
    const Case cases[] = {
        {"Copy (%d) of %s", {2, QStringLiteral("A.tsb")}, "Copy (2) of A.tsb"},
        {"%s :-  %s", {QStringLiteral("Gauge"), QStringLiteral("lost")}, "Gauge :-  lost"},
        {"100%% %s", {QStringLiteral("done")}, "100% done"},
        {"[%5s][%-5s]", {QStringLiteral("ab"), QStringLiteral("cd")}, "[   ab][cd   ]"},
        {"%.3d|%x|%X|%u", {7, 255, 255, 42}, "007|ff|FF|42"},
        {"%.1f|%f|%g", {2.26, 1.0, 0.5}, "2.3|1.00|0.5"},
        {"%.2f|%.0f|%f", {0.075, 2.5, -1.005}, "0.08|3|-1.01"}, // shown values: halves away
        {"%d of %d", {3}, "3 of %d"},                       // missing argument: left as written
        {"%q %s", {QStringLiteral("x")}, "%q x"},            // unknown placeholder
        {"end %", {QStringLiteral("x")}, "end %"},
        {"%.2s", {QStringLiteral("abcdef")}, "ab"},
        {"%d", {-12}, "-12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.Format), c.Args), QString::fromUtf8(c.Result)) << c.Format;
}

} // namespace TestFormat
