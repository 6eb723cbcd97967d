// Number and date texts, code-page conversion.
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"
#include "core/pictures/UnitUtilsGraphics.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

QByteArray WideToAnsi(const QString &text, unsigned codePage)
{
    if (text.isEmpty())
        return {};
    switch (codePage) {
    case 1252: return ToWin1252(text);
    case 850: return ToOem850(text);
    case 65001: return text.toUtf8();
    case 28591: return text.toLatin1();
    case 20127: {
        // toLatin1 keeps the codes 128 to 255, which US-ASCII lacks, so they are replaced
        // afterwards: 0xE9 becomes '?'. The comparison needs the cast because char may be signed.
        QByteArray out = text.toLatin1();
        for (char &c : out)
            if (static_cast<unsigned char>(c) > 127)
                c = '?';
        return out;
    }
    default: return {};
    }
}

QByteArray ToUtf8(const QByteArray &ansi)
{
    const QByteArray utf8 = FromWin1252(ansi).toUtf8();
    return utf8.isEmpty() ? ansi : utf8;
}

bool TryStrToFloatDot(const QString &text, double &value)
{
    return TryParseXmlFloat(text, value);
}

double StrToFloatDot(const QString &text)
{
    double v = 0;
    if (!TryParseXmlFloat(text, v))
        throw EConvertError(FormatText(LoadResStringCached(SInvalidFloat), {text}));
    return v;
}

double StrToFloatAnySep(const QString &text)
{
    QString t = text;
    // "2,5" reads as 2.5, while "1.234,5" becomes "1.234.5" and is refused for its second point.
    // The error then shows the replaced text, not the one passed in.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return StrToFloatDot(t);
}

double StrToFloatDefDot(const QString &text, double def)
{
    double v = 0;
    return TryParseXmlFloat(text, v) ? v : def;
}

QString FormatXmlDateTime(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    const QChar zero(QLatin1Char('0'));
    // Zero padding keeps each field of a year up to 9999 at the position where ParseXmlDateTime
    // reads it. The milliseconds are left out, not rounded in.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(y, 4, 10, zero)
        .arg(mo, 2, 10, zero)
        .arg(d, 2, 10, zero)
        .arg(h, 2, 10, zero)
        .arg(mi, 2, 10, zero)
        .arg(s, 2, 10, zero);
}

TDateTime ParseXmlDateTime(const QString &text)
{
    const auto field = [&text](qsizetype from, qsizetype length, int &out) {
        qint64 v = 0;
        // The number reader allows leading blanks and a sign, so " 5" and "+5" both pass as 5. The
        // limits are tested before the narrowing to int, which therefore loses nothing.
        if (!TryParseXmlInteger(QStringView(text).mid(from, length), v) || v < -100000 || v > 100000)
            return false;
        out = static_cast<int>(v);
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    TDateTime result = 0;
    // The separators are not looked at, so "2024-03-05T10:20:30" reads the same as with a blank,
    // and text after the 19th character is ignored. The chain stops at the first failure, so the
    // encoding runs only once all six fields are filled.
    if (text.size() < 19 || !field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h)
        || !field(14, 2, mi) || !field(17, 2, s) || !TryEncodeDateTime(y, mo, d, h, mi, s, 0, result))
        throw EConvertError(FormatText(LoadResStringCached(SInvalidDateTime), {text}));
    return result;
}
