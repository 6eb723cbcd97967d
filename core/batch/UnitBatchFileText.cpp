#include "core/batch/UnitBatchFileText.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include "core/text/UnitNumberText.h"
#include <algorithm>
#include <array>

namespace BatchFileTextImpl {

// Digits of value, at least width of them, after a '-' for a negative value.
char *PutDigits(char *out, int value, int width)
{
    char buf[16];
    int n = 0;
    const bool negative = value < 0;
    unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        *out++ = '-';
    for (int i = n; i < width; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = buf[--n];
    return out;
}

// "00" to "99".
constexpr std::array<char, 200> Pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[std::size_t(2 * i)] = char('0' + i / 10);
        pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// Two digits of a value below 100.
inline void PutPair(char *out, unsigned value) { std::memcpy(out, &Pairs[2 * value], 2); }

// One field by 1-based position and length, as the Windows program cut it:
// a field beyond the end of the text is shorter or empty.
bool Field(QStringView text, qsizetype position, qsizetype length, int &value)
{
    const qsizetype start = position - 1;
    if (start >= text.size())
        return false;
    qint64 v = 0;
    if (!TryParseXmlInteger(text.mid(start, length), v) || v < -1000000 || v > 1000000)
        return false;
    value = int(v);
    return true;
}

} // namespace BatchFileTextImpl

std::size_t BatchDateTimeChars(TDateTime value, char *out)
{
    using BatchFileTextImpl::PutDigits;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    if (unsigned(year) <= 9999) {
        // Every field two digits at a time from a table: files hold a date
        // per reading.
        using BatchFileTextImpl::PutPair;
        PutPair(out, unsigned(year) / 100);
        PutPair(out + 2, unsigned(year) % 100);
        out[4] = '-';
        PutPair(out + 5, unsigned(month));
        out[7] = '-';
        PutPair(out + 8, unsigned(day));
        out[10] = ' ';
        PutPair(out + 11, unsigned(hour));
        out[13] = ':';
        PutPair(out + 14, unsigned(minute));
        out[16] = ':';
        PutPair(out + 17, unsigned(second));
        return 19;
    }
    char *p = PutDigits(out, year, 4);
    *p++ = '-';
    p = PutDigits(p, month, 2);
    *p++ = '-';
    p = PutDigits(p, day, 2);
    *p++ = ' ';
    p = PutDigits(p, hour, 2);
    *p++ = ':';
    p = PutDigits(p, minute, 2);
    *p++ = ':';
    p = PutDigits(p, second, 2);
    return std::size_t(p - out);
}

void AppendBatchDateTime(QString &out, TDateTime value)
{
    char text[BatchDateTimeRoom];
    out.append(QLatin1String(text, qsizetype(BatchDateTimeChars(value, text))));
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
    // The form every writer gives: digits at every field position, read
    // without cutting the text.
    int fast = 0;
    if (TryParseFixedBatchDateTime(text.utf16(), text.size(), value, fast))
        return fast > 0;
    using BatchFileTextImpl::Field;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Field(text, 1, 4, year) || !Field(text, 6, 2, month) || !Field(text, 9, 2, day) ||
        !Field(text, 12, 2, hour) || !Field(text, 15, 2, minute) || !Field(text, 18, 2, second))
        return false;
    return TryEncodeDateTime(year, month, day, hour, minute, second, 0, value);
}

namespace BatchFileTextImpl {

// The 14 digits of "yyyy-mm-dd hh:nn:ss" (separators not examined) as
// numbers 0..9; false when one is not a digit.
inline bool FixedDigits(const char *text, unsigned (&d)[14])
{
    if constexpr (std::endian::native == std::endian::little) {
        // Eight characters a step: the separators are set to '0', then a
        // byte is a digit when its high half is 3 and adding 6 keeps it so.
        constexpr std::uint64_t separators = 0xFF00'00FF'0000'0000ull; // bytes 4 and 7 of the first eight
        constexpr std::uint64_t zeros = 0x3030'3030'3030'3030ull, high = 0xF0F0'F0F0'F0F0'F0F0ull,
                                sixes = 0x0606'0606'0606'0606ull;
        std::uint64_t w[2];
        std::memcpy(w, text, 16);
        w[0] = (w[0] & ~separators) | (zeros & separators);
        constexpr std::uint64_t separators2 = 0x0000'FF00'00FF'0000ull; // bytes 10 and 13: 2 and 5 here
        w[1] = (w[1] & ~separators2) | (zeros & separators2);
        const auto allDigits = [&](std::uint64_t v) {
            return (v & high) == zeros && ((v + sixes) & high) == zeros;
        };
        const unsigned last0 = unsigned(static_cast<unsigned char>(text[17])) - unsigned('0');
        const unsigned last1 = unsigned(static_cast<unsigned char>(text[18])) - unsigned('0');
        if (!allDigits(w[0]) || !allDigits(w[1]) || last0 > 9 || last1 > 9)
            return false;
        const auto at = [](std::uint64_t v, int byte) { return unsigned(v >> (8 * byte)) & 0x0Fu; };
        d[0] = at(w[0], 0);
        d[1] = at(w[0], 1);
        d[2] = at(w[0], 2);
        d[3] = at(w[0], 3);
        d[4] = at(w[0], 5);
        d[5] = at(w[0], 6);
        d[6] = at(w[1], 0);
        d[7] = at(w[1], 1);
        d[8] = at(w[1], 3);
        d[9] = at(w[1], 4);
        d[10] = at(w[1], 6);
        d[11] = at(w[1], 7);
        d[12] = last0;
        d[13] = last1;
        return true;
    } else {
        constexpr int at[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        for (int i = 0; i < 14; ++i) {
            d[i] = unsigned(static_cast<unsigned char>(text[at[i]])) - unsigned('0');
            if (d[i] > 9)
                return false;
        }
        return true;
    }
}

} // namespace BatchFileTextImpl

bool TFixedBatchDateReader::Read(const char *text, qsizetype size, TDateTime &value, int &result)
{
    if (size < 19)
        return false;
    unsigned d[14];
    if (!BatchFileTextImpl::FixedDigits(text, d))
        return false;
    if (!FHaveDay || std::memcmp(FDay, text, sizeof FDay) != 0) {
        std::memcpy(FDay, text, sizeof FDay);
        FHaveDay = true;
        const int year = int(((d[0] * 10 + d[1]) * 10 + d[2]) * 10 + d[3]);
        FDayExists = TryEncodeDate(year, int(d[4] * 10 + d[5]), int(d[6] * 10 + d[7]), FDayValue);
    }
    TDateTime time = 0;
    if (!FDayExists ||
        !TryEncodeTime(int(d[8] * 10 + d[9]), int(d[10] * 10 + d[11]), int(d[12] * 10 + d[13]), 0, time)) {
        result = -1;
        return true;
    }
    value = FDayValue < 0 ? FDayValue - time : FDayValue + time;
    result = 1;
    return true;
}

QString BatchFileNameNoExt(const QString &fileName)
{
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
