// The memo evaluator: arithmetic, names through the handler, and bounded
// behaviour on hostile text.
#include "core/text/UnitFatExpression.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace TestFatExpressionImpl {

// A handler that knows X = 4, TWICE(a) = 2a and SUM(...); logs what it saw.
struct THandler
{
    // One entry per call, as name/number of arguments, for example "TWICE/1".
    QStringList Seen;
    // A name that matches no branch leaves handled untouched, which is how the evaluator learns
    // that nobody knows it.
    void operator()(const QString &name, const std::vector<double> &args, double &value, bool &handled)
    {
        Seen << QStringLiteral("%1/%2").arg(name).arg(args.size());
        if (name == QLatin1String("X") && args.empty()) {
            value = 4;
            handled = true;
        } else if (name == QLatin1String("TWICE") && args.size() == 1) {
            value = 2 * args[0];
            handled = true;
        } else if (name == QLatin1String("SUM")) {
            value = 0;
            for (double a : args)
                value += a;
            handled = true;
        } else if (name == QLatin1String("HUGE")) {
            // A handler may hand back a value that is not finite; the error table expects the
            // evaluator to refuse it.
            value = INFINITY;
            handled = true;
        }
    }
};

// Turns an EFatExpression into an empty result. Other exceptions pass through, and without a log
// the calls go to a local handler.
std::optional<double> Eval(const QString &text, THandler *log = nullptr)
{
    THandler local;
    THandler &h = log ? *log : local;
    TFatExpression e;
    e.Text = text;
    e.OnEvaluate = [&h](const QString &n, const std::vector<double> &a, double &v, bool &done) { h(n, a, v, done); };
    try {
        return e.Value();
    } catch (const EFatExpression &) {
        return std::nullopt;
    }
}

TEST(FatExpression, ArithmeticTable)
{
    // The less obvious rows: powers group from the right, so 2^3^2 is 2^9 = 512; a leading sign
    // binds weaker than a power, so -2^2 is -4; 3!! is the factorial of 6. Names the handler does
    // not take count as 0, so unknown+1 is 1.
    struct Case
    {
        const char *text;
        double value;
    } cases[] = {
        {"1+2*3", 7},       {"(1+2)*3", 9},     {"10/4", 2.5},       {"2^10", 1024},      {"2^3^2", 512},
        {"-2^2", -4},       {"2^-1", 0.5},      {"--3", 3},          {"+-+3", -3},        {"5!", 120},
        {"0!", 1},          {"3!!", 720},       {"2*3!", 12},        {"1.5E3", 1500},     {"2.5e-1", 0.25},
        {".5+5.", 5.5},     {" 1 +\t2\r\n", 3}, {"10-2-3", 5},       {"100/10/5", 2},     {"X*X", 16},
        {"TWICE(X+1)", 10}, {"SUM(1;2;3)", 6},  {"SUM()", 0},        {"unknown+1", 1},    {"BATCH_MAX[2]", 0},
        {"R12*2", 0},       {"[x]", 0},
    };
    for (const Case &c : cases) {
        const auto v = Eval(QString::fromLatin1(c.text));
        // A fatal check, because the value is dereferenced on the next line.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
}

TEST(FatExpression, ErrorTable)
{
    // Arguments are separated by semicolons, so SUM(1,2) is an error. 171! and 1e999 exceed the
    // range of a double, and (-8)^0.5 has no real value.
    const char *cases[] = {
        "",         "   ",      "1+",      "(1",       "1)",      "1 2",     "2E",      "*3",       "SUM(1;",
        "SUM(1,2)", "1/0",      "0^-1",    "(-8)^0.5", "171!",    "3.5!",    "(-1)!",   "1e999",    "HUGE",
        "1>2",      "{1}",      "X Y",     ";",        "SUM(;)",  "2..3",    "$1F",     "1 % 2",
    };
    for (const char *text : cases)
        EXPECT_FALSE(Eval(QString::fromLatin1(text)).has_value()) << text;
}

TEST(FatExpression, NamesReachTheHandlerAsWrittenWithTheirArguments)
{
    THandler h;
    ASSERT_TRUE(Eval(QStringLiteral("average(1;2) + BATCH_MAX[2] + R5 + _a1 + X"), &h).has_value());
    // Case and the bracketed index stay part of the name, and calls come from left to right.
    EXPECT_EQ(h.Seen, QStringList({"average/2", "BATCH_MAX[2]/0", "R5/0", "_a1/0", "X/0"}));
}

TEST(FatExpression, DeepOrLongTextEndsInAnErrorOrAValue)
{
    // Nesting beyond the bound fails instead of exhausting the stack.
    EXPECT_FALSE(Eval(QString(100000, u'(') + u'1' + QString(100000, u')')).has_value());
    EXPECT_FALSE(Eval(QString(100000, u'(')).has_value());
    // Nested calls fall under the same bound as parentheses.
    EXPECT_FALSE(Eval(QStringLiteral("SUM(").repeated(50000)).has_value());
    // Powers group from the right, so a long chain nests as well. Its value would be 1; the error
    // can come from the depth alone.
    QString powers = QStringLiteral("1");
    for (int i = 0; i < 50000; ++i)
        powers += QStringLiteral("^1");
    EXPECT_FALSE(Eval(powers).has_value());
    // A modest nesting still works.
    EXPECT_DOUBLE_EQ(Eval(QString(20, u'(') + u'7' + QString(20, u')')).value_or(0), 7);
    // Long flat texts and runs of signs need no nesting.
    EXPECT_DOUBLE_EQ(Eval(QStringLiteral("1+").repeated(100000) + u'1').value_or(0), 100001);
    // An odd number of minus signs leaves the value negative.
    EXPECT_DOUBLE_EQ(Eval(QString(100001, u'-') + u'2').value_or(0), -2);
    // 170! is the largest factorial a double can hold. The ratio is compared because a fixed
    // tolerance means nothing at that size.
    EXPECT_NEAR(Eval(QStringLiteral("170!")).value_or(0) / 7.257415615307994e306, 1.0, 1e-12);
    // Repeated factorials stop at the first one that is out of range.
    EXPECT_FALSE(Eval(QStringLiteral("3") + QString(100000, u'!')).has_value());
}

TEST(FatExpression, HandlerErrorsPassThrough)
{
    // Eval is not used here, as the test needs the exception itself: a plain Exception from the
    // handler has to arrive with its message unchanged.
    TFatExpression e;
    e.Text = QStringLiteral("1 + NOBATCH");
    e.OnEvaluate = [](const QString &, const std::vector<double> &, double &, bool &) {
        throw Exception(QStringLiteral("No batch data"));
    };
    try {
        e.Value();
        FAIL() << "no error";
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), "No batch data");
    }
}

} // namespace TestFatExpressionImpl
