// Arbitrary text as a memo calculation: every outcome must be a finite
// value or an Exception, in time linear in the text; no stack overflow on
// deep nesting, no endless factorial.
#include "core/text/UnitFatExpression.h"

#include <QHash>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks how the text is read (memo texts come from files
    // in more than one encoding).
    if (size == 0)
        return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    TFatExpression e;
    e.Text = (data[0] & 1) ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
    int calls = 0;
    // Names behave as the memo's do: some have values (also huge ones),
    // some raise, the rest are unhandled.
    e.OnEvaluate = [&calls](const QString &name, const std::vector<double> &args, double &value, bool &handled) {
        ++calls;
        const std::size_t h = qHash(name);
        switch (h % 4) {
        case 0: value = double(h % 1000) - 500; handled = true; break;
        case 1: throw Exception(QStringLiteral("No batch data"));
        case 2:
            value = args.empty() ? 1e308 : args.front();
            handled = true;
            break;
        default: break;
        }
    };
    try {
        const double v = e.Value();
        if (!std::isfinite(v))
            __builtin_trap(); // values are finite or an error
    } catch (const Exception &) {
    }
    if (calls > e.Text.size())
        __builtin_trap(); // each name is asked once
    return 0;
}
