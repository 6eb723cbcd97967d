#pragma once
// The arithmetic evaluator of memo calculations and conditions. It knows
// numbers, + - * / ^ (power), ! (factorial), parentheses and names, and asks
// its OnEvaluate handler for the value of every name, with or without an
// argument list "NAME(a; b; ...)". It runs nothing else: the texts come
// from report files, batch notes and report tags that others send.
//
//   TFatExpression e;
//   e.OnEvaluate = [](const QString &name, const std::vector<double> &args, double &value, bool &handled) {...};
//   e.Text = u"AVERAGE(1;2;6)*2"_s;
//   double v = e.Value(); // raises EFatExpression (or whatever the handler raises)
//
// Nesting is bounded and every step consumes text, so any input ends in a
// value or an error in time proportional to its length.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>
#include <functional>
#include <vector>

inline constexpr TResStringRec SExpressionSyntax{30500, "SExpressionSyntax", "Syntax error at position %1"};
inline constexpr TResStringRec SExpressionEmpty{30501, "SExpressionEmpty", "Empty expression"};
inline constexpr TResStringRec SExpressionTooDeep{30502, "SExpressionTooDeep", "Expression nested too deeply"};
inline constexpr TResStringRec SExpressionMathError{30503, "SExpressionMathError", "Invalid floating point operation"};
inline constexpr TResStringRec SExpressionFactorial{
    30504, "SExpressionFactorial", "Factorial needs a whole number from 0 to 170"};

class EFatExpression : public Exception
{
public:
    using Exception::Exception;
};

class TFatExpression
{
public:
    // name as written; args in order; value enters as 0 and handled as false.
    // A name left unhandled is 0.
    using TEvaluateEvent =
        std::function<void(const QString &name, const std::vector<double> &args, double &value, bool &handled)>;

    // Parentheses, argument lists and signs deeper than this fail.
    static constexpr int MaxDepth = 100;
    // 170! is the largest factorial a double holds.
    static constexpr int MaxFactorial = 170;

    QString Text;
    TEvaluateEvent OnEvaluate;

    // Evaluates Text. Raises EFatExpression for a syntax error, too deep a
    // nesting, a bad factorial or a result that is not a finite number
    // (division by zero, overflow, the square root of a negative), and
    // passes on what the handler raises.
    double Value() const;
};
