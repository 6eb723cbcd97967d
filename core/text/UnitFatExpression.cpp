/*
 * Evaluates an arithmetic text in a single pass, computing values while parsing and building no
 * tree. Each grammar rule is a method that calls the next tighter-binding one, from Expression
 * down to Primary, which returns to Expression for parentheses; Name does so for arguments. They
 * share the read position FPos, which only moves forward, and the nesting count FDepth. Errors
 * leave as exceptions, so a parser serves one Run.
 */
#include "core/text/UnitFatExpression.h"
#include "core/text/UnitPerformance.h"

#include <cmath>

namespace FatExpressionImpl {

// Recursive descent over the text:
//   expression := term { ("+" | "-") term }
//   term       := signed { ("*" | "/") signed }
//   signed     := { "+" | "-" } power
//   power      := postfix [ "^" signed ]
//   postfix    := primary { "!" }
//   primary    := number | name [ "(" [ expression { ";" expression } ] ")" ] | "(" expression ")"
class TParser
{
public:
    TParser(const QString &text, const TFatExpression::TEvaluateEvent &handler) : FText(text), FHandler(handler) {}

    double Run()
    {
        SkipBlanks();
        if (AtEnd())
            throw EFatExpression(LoadResStringCached(SExpressionEmpty));
        const double v = Expression();
        SkipBlanks();
        if (!AtEnd())
            Fail();
        return v;
    }

private:
    // Counts one level of nesting for as long as it lives.
    struct TLevel
    {
        // Expression and Signed each hold a level, so a pair of parentheses costs two and an
        // argument list three. A plain number already uses two: 49 nested pairs reach 2 + 2 * 49 =
        // 100 and pass, the 50th pair fails.
        explicit TLevel(int &depth) : Depth(depth)
        {
            if (++Depth > TFatExpression::MaxDepth)
                throw EFatExpression(LoadResStringCached(SExpressionTooDeep));
        }
        ~TLevel() { --Depth; }
        TLevel(const TLevel &) = delete;
        TLevel &operator=(const TLevel &) = delete;
        int &Depth;
    };

    bool AtEnd() const { return FPos >= FText.size(); }
    // At the end this yields a null character, which is no digit, name character or operator, so
    // the scanning loops stop without a bounds test of their own.
    QChar Peek() const { return AtEnd() ? QChar() : FText.at(FPos); }
    void SkipBlanks()
    {
        while (!AtEnd() && FText.at(FPos).unicode() <= u' ')
            ++FPos;
    }
    // Skips blanks, then takes c when it comes next.
    bool Take(char16_t c)
    {
        SkipBlanks();
        if (Peek() == QChar(c)) {
            ++FPos;
            return true;
        }
        return false;
    }
    [[noreturn]] void Fail() const
    {
        // FPos counts from 0 and the message from 1: "1 2" stops at the 2 and reports position 3.
        throw EFatExpression(LoadResStringCached(SExpressionSyntax).arg(FPos + 1));
    }
    static double Finite(double v)
    {
        if (!std::isfinite(v))
            throw EFatExpression(LoadResStringCached(SExpressionMathError));
        return v;
    }
    static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    static bool IsNameStart(QChar c) { return c.isLetter() || c == u'_' || c == u'[' || c == u']'; }
    static bool IsNameChar(QChar c) { return IsNameStart(c) || IsDigit(c); }

    double Expression()
    {
        TLevel level(FDepth);
        double v = Term();
        for (;;) {
            // Folding into v as it goes makes equal operators group from the left: 10-4-3 is 3.
            // Checking each step stops an infinity before later terms can use it.
            if (Take(u'+'))
                v = Finite(v + Term());
            else if (Take(u'-'))
                v = Finite(v - Term());
            else
                return v;
        }
    }

    double Term()
    {
        double v = Signed();
        for (;;) {
            if (Take(u'*'))
                v = Finite(v * Signed());
            else if (Take(u'/'))
                v = Finite(v / Signed());
            else
                return v;
        }
    }

    double Signed()
    {
        TLevel level(FDepth);
        bool negative = false;
        // A run of signs is consumed in this loop and costs one level however long it is; --2
        // gives 2.
        for (;;) {
            if (Take(u'-'))
                negative = !negative;
            else if (!Take(u'+'))
                break;
        }
        // The sign is applied after the power, so -2^2 is -4.
        const double v = Power();
        return negative ? -v : v;
    }

    double Power()
    {
        const double base = Postfix();
        if (!Take(u'^'))
            return base;
        // Taking the exponent through Signed allows 2^-1 and groups from the right: 2^3^2 is 2^9 =
        // 512.
        return Finite(std::pow(base, Signed()));
    }

    double Postfix()
    {
        double v = Primary();
        while (Take(u'!'))
            v = Factorial(v);
        return v;
    }

    static double Factorial(double v)
    {
        // Written as a negated condition so that NaN, which fails every comparison, is refused
        // too.
        if (!(v >= 0 && v <= TFatExpression::MaxFactorial && v == std::floor(v)))
            throw EFatExpression(LoadResStringCached(SExpressionFactorial));
        double result = 1;
        for (int i = 2; i <= int(v); ++i)
            result *= i;
        return result;
    }

    double Primary()
    {
        SkipBlanks();
        const QChar c = Peek();
        if (c == u'(') {
            ++FPos;
            const double v = Expression();
            if (!Take(u')'))
                Fail();
            return v;
        }
        if (IsDigit(c) || c == u'.')
            return Number();
        if (IsNameStart(c))
            return Name();
        Fail();
    }

    double Number()
    {
        const qsizetype start = FPos;
        qsizetype digits = 0;
        while (IsDigit(Peek())) {
            ++FPos;
            ++digits;
        }
        if (Peek() == u'.') {
            ++FPos;
            while (IsDigit(Peek())) {
                ++FPos;
                ++digits;
            }
        }
        // Digits on either side of the dot are enough, so "5." and ".5" pass and a lone "." fails.
        if (digits == 0)
            Fail();
        // An exponent only when digits follow the "E" (and its sign).
        if (Peek() == u'E' || Peek() == u'e') {
            qsizetype p = FPos + 1;
            if (p < FText.size() && (FText.at(p) == u'+' || FText.at(p) == u'-'))
                ++p;
            if (p < FText.size() && IsDigit(FText.at(p))) {
                FPos = p;
                while (IsDigit(Peek()))
                    ++FPos;
            }
        }
        bool ok = false;
        const double v = FText.mid(start, FPos - start).toDouble(&ok);
        // A number too large for a double comes back as infinity with ok false. Letting it through
        // makes Finite report a math error instead of a syntax error.
        if (!ok && !std::isinf(v))
            Fail();
        return Finite(v);
    }

    double Name()
    {
        const qsizetype start = FPos;
        while (!AtEnd() && IsNameChar(Peek()))
            ++FPos;
        const QString name = FText.mid(start, FPos - start);
        std::vector<double> args;
        // Blanks may stand before the parenthesis. "F()" and plain "F" both reach the handler with
        // empty args.
        if (Take(u'(')) {
            TLevel level(FDepth);
            if (!Take(u')')) {
                do
                    args.push_back(Expression());
                while (Take(u';'));
                if (!Take(u')'))
                    Fail();
            }
        }
        double value = 0;
        bool handled = false;
        // The arguments are already evaluated here, so handlers of names inside them have run
        // first.
        if (FHandler)
            FHandler(name, args, value, handled);
        return handled ? Finite(value) : 0.0;
    }

    const QString &FText;
    const TFatExpression::TEvaluateEvent &FHandler;
    qsizetype FPos = 0;
    int FDepth = 0;
};

} // namespace FatExpressionImpl

double TFatExpression::Value() const
{
    return FatExpressionImpl::TParser(Text, OnEvaluate).Run();
}
