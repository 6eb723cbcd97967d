/*
 * Turns date-times into the fixed-position text of the batch files and back, and cuts a path into
 * the batch's name and folder. Writing decodes the value and pads each part with zeros. Reading
 * picks six fields by position and leaves it to TryEncodeDateTime to judge whether they form a
 * real moment. Both path functions split at the last slash of either kind.
 */
#include "core/UnitBatchFileText.h"
#include "core/UnitNumberText.h"
#include <algorithm>

namespace BatchFileTextImpl {

// width is a minimum that leaves the sign out: -5 with width 2 gives "-05", and 12345 with width 4
// stays whole.
void AppendDigits(QString &out, int value, int width)
{
    char buf[16];
    int n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the lowest int, whose magnitude no int can hold.
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        out += u'-';
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QLatin1Char(buf[--n]);
}

// One field by 1-based position and length, as the Windows program cut it:
// a field beyond the end of the text is shorter or empty.
bool Field(QStringView text, qsizetype position, qsizetype length, int &value)
{
    const qsizetype start = position - 1;
    if (start >= text.size())
        return false;
    qint64 v = 0;
    // The bounds make the narrowing to int exact; value is left untouched when the field fails.
    if (!TryParseXmlInteger(text.mid(start, length), v) || v < -1000000 || v > 1000000)
        return false;
    value = int(v);
    return true;
}

} // namespace BatchFileTextImpl

void AppendBatchDateTime(QString &out, TDateTime value)
{
    using BatchFileTextImpl::AppendDigits;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    AppendDigits(out, year, 4);
    out += u'-';
    AppendDigits(out, month, 2);
    out += u'-';
    AppendDigits(out, day, 2);
    out += u' ';
    AppendDigits(out, hour, 2);
    out += u':';
    AppendDigits(out, minute, 2);
    out += u':';
    AppendDigits(out, second, 2);
}

QString FormatBatchDateTime(TDateTime value)
{
    QString out;
    out.reserve(19);
    AppendBatchDateTime(out, value);
    return out;
}

bool TryParseBatchDateTime(QStringView text, TDateTime &value)
{
    using BatchFileTextImpl::Field;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Field(text, 1, 4, year) || !Field(text, 6, 2, month) || !Field(text, 9, 2, day) ||
        !Field(text, 12, 2, hour) || !Field(text, 15, 2, minute) || !Field(text, 18, 2, second))
        return false;
    return TryEncodeDateTime(year, month, day, hour, minute, second, 0, value);
}

QString BatchFileNameNoExt(const QString &fileName)
{
    // With no separator both searches give -1, so slash + 1 is 0 and the whole text is the name.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

QString BatchFileFolder(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.left(slash + 1);
}
