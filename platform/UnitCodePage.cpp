#include "platform/UnitCodePage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace CodePageDetail {

// Windows-1252 0x80..0x9F. The undefined bytes keep their own value as a
// control character, so they round-trip.
constexpr std::array<char16_t, 32> Win1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// OEM 850 0x80..0xFF; 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 128> Oem850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Reverse table for one page: index = code point below Limit, value = byte,
// 0 = not in the page (no page maps a character >= 0x80 to byte 0).
template <std::size_t Limit>
struct TReverse
{
    std::array<std::uint8_t, Limit> Bytes{};
    std::uint8_t Find(char16_t c) const { return c < Limit ? Bytes[c] : 0; }
};

constexpr std::size_t Win1252Limit = 0x2200; // highest: U+2122
constexpr std::size_t Oem850Limit = 0x25A1;  // highest: U+25A0

constexpr TReverse<Win1252Limit> MakeWin1252Reverse()
{
    TReverse<Win1252Limit> r;
    for (unsigned i = 0; i < 32; ++i)
        r.Bytes[Win1252High[i]] = std::uint8_t(0x80 + i);
    for (unsigned c = 0xA0; c <= 0xFF; ++c)
        r.Bytes[c] = std::uint8_t(c);
    return r;
}

constexpr TReverse<Oem850Limit> MakeOem850Reverse()
{
    TReverse<Oem850Limit> r;
    for (unsigned i = 0; i < 128; ++i)
        r.Bytes[Oem850High[i]] = std::uint8_t(0x80 + i);
    return r;
}

const TReverse<Win1252Limit> &Win1252Reverse()
{
    static constexpr TReverse<Win1252Limit> table = MakeWin1252Reverse();
    return table;
}

const TReverse<Oem850Limit> &Oem850Reverse()
{
    static constexpr TReverse<Oem850Limit> table = MakeOem850Reverse();
    return table;
}

// Length of the leading run of bytes below 0x80, eight at a time.
inline qsizetype AsciiPrefix(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// Shared encoder: ASCII and whatever Direct() accepts are copied; anything
// else goes through the reverse table; surrogate pairs count as one
// character and become one '?'.
template <typename TTable>
QByteArray Encode(QStringView s, const TTable &table, char16_t directLimit)
{
    const qsizetype n = s.size();
    QByteArray out(n, Qt::Uninitialized);
    char *dst = out.data();
    const char16_t *src = s.utf16();
    qsizetype o = 0;
    qsizetype i = 0;
    // Runs of ASCII, a block at a time: the loops have no branch, so the
    // compiler widens them; most texts are nothing else.
    constexpr qsizetype Block = 32;
    while (i + Block <= n) {
        char16_t high = 0;
        for (qsizetype k = 0; k < Block; ++k)
            high |= src[i + k];
        if (high >= 0x80)
            break;
        for (qsizetype k = 0; k < Block; ++k)
            dst[o + k] = char(src[i + k]);
        i += Block;
        o += Block;
    }
    for (; i < n; ++i) {
        const char16_t c = src[i];
        if (c < directLimit) {
            dst[o++] = char(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
            ++i; // one character, one '?'
        const std::uint8_t b = table.Find(c);
        dst[o++] = b ? char(b) : '?';
    }
    out.truncate(o);
    return out;
}

} // namespace CodePageDetail

QString FromWin1252(QByteArrayView b)
{
    using namespace CodePageDetail;
    // Latin-1 agrees with Windows-1252 except for 0x80..0x9F, which are rare
    // in real text: decode with Qt's vectorised Latin-1 path, then mend.
    QString out = QString::fromLatin1(b.data(), b.size());
    const char *p = b.data();
    const qsizetype n = b.size();
    qsizetype i = AsciiPrefix(p, n);
    if (i == n)
        return out;
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80 && c < 0xA0)
            dst[i] = Win1252High[c - 0x80];
    }
    return out;
}

QByteArray ToWin1252(QStringView s)
{
    // Below 0x80 everything is direct; 0xA0..0xFF is direct too but passes
    // through the table, which keeps the hot loop to one compare.
    return CodePageDetail::Encode(s, CodePageDetail::Win1252Reverse(), 0x80);
}

unsigned char Win1252Byte(char16_t c) { return CodePageDetail::Win1252Reverse().Find(c); }

QString FromOem850(QByteArrayView b)
{
    using namespace CodePageDetail;
    const qsizetype n = b.size();
    QString out(n, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const char *p = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        dst[i] = c < 0x80 ? char16_t(c) : Oem850High[c - 0x80];
    }
    return out;
}

QByteArray ToOem850(QStringView s)
{
    return CodePageDetail::Encode(s, CodePageDetail::Oem850Reverse(), 0x80);
}
