#pragma once
// Writes the handheld's binary batch files (".tsm", versions 1 and 3) byte
// by byte from their documented layout, so the readers are tested against
// files they did not make themselves.
#include "core/mobile/UnitMobileFile.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace MobileFileWriter {

// As the declared row count: the number of rows written.
inline constexpr std::int32_t RealCount = std::numeric_limits<std::int32_t>::min();

class TBytes
{
public:
    QByteArray Data;
    TBytes &Raw(QByteArrayView b)
    {
        Data.append(b.data(), b.size());
        return *this;
    }
    TBytes &Int(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            Data.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    TBytes &Real(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return Int(bits, 8);
    }
    TBytes &Flag(bool v) { return Int(v ? 1 : 0, 1); }
    // A code word: the code in the lowest byte, the rest as given.
    TBytes &Code(std::uint8_t code, std::uint8_t high = 0) { return Int(code, 1).Int(high, 1).Int(high, 2); }
    // Text padded (or cut) to n bytes with NUL.
    TBytes &Fixed(const QByteArray &text, int n)
    {
        QByteArray t = text.left(n);
        t.append(QByteArray(n - t.size(), '\0'));
        return Raw(t);
    }
    TBytes &Date(TDateTime value) { return Int(std::uint64_t(MobileFile::DateTimeToTicks(value)), 8); }
};

// One row: a reading record (value(s), cancelled, side tag) or a date
// record (date, label).
struct TRow
{
    bool IsDate = false;
    double Value = 0;                  // version 1
    std::array<double, 7> Values = {}; // version 3
    TDateTime Stamp = 0;               // version 3 readings
    bool Cancelled = false;
    QByteArray Side;                   // two bytes, NUL/blank padded
    TDateTime Date = 0;
    QByteArray Label;
    std::uint32_t DateFlag = 1;        // any value but 0 marks a date row
};

inline TRow Reading(double v, const QByteArray &side = "  ", bool cancelled = false)
{
    TRow r;
    r.Value = v;
    r.Side = side;
    r.Cancelled = cancelled;
    return r;
}

inline TRow DateRow(TDateTime d, const QByteArray &label)
{
    TRow r;
    r.IsDate = true;
    r.Date = d;
    r.Label = label;
    return r;
}

struct TLimits
{
    double Low = 0, High = 0;
    bool LowApplied = false, HighApplied = false;
    double Offset = 0;
};

struct THeaderFields
{
    QByteArray Side0 = "A", Side1 = "B";
    std::uint8_t Calibration = 0, Measure = 0;
    QByteArray Serial = "SER1", ProbeType = "F";
    std::int32_t CountedAverage = 0;
};

inline void Header(TBytes &b, char version, std::uint16_t rowFormat, std::int32_t rows, std::int32_t readingCount)
{
    b.Raw("TS").Raw(QByteArray(1, version)).Int(rowFormat, 2).Int(std::uint32_t(rows), 4).Int(
        std::uint32_t(readingCount), 4);
}

inline QByteArray Side(const QByteArray &s)
{
    QByteArray t = s.left(2);
    t.append(QByteArray(2 - t.size(), ' '));
    return t;
}

// Version 1. rowFormat 1: every row a reading record without a flag.
// declaredRows RealCount: the real count.
inline QByteArray Version1(const QList<TRow> &rows, const TLimits &limits = {}, const THeaderFields &h = {},
                           std::uint16_t rowFormat = 0, char version = 'B', std::int32_t declaredRows = RealCount,
                           std::int32_t readingCount = 0)
{
    TBytes b;
    Header(b, version, rowFormat, declaredRows == RealCount ? std::int32_t(rows.size()) : declaredRows, readingCount);
    b.Real(limits.Low).Real(limits.High).Flag(limits.LowApplied).Flag(limits.HighApplied);
    b.Raw(Side(h.Side0)).Raw(Side(h.Side1)).Real(limits.Offset);
    b.Code(h.Calibration, 0xAA).Code(h.Measure, 0x55);
    b.Fixed(h.Serial, 16).Fixed(h.ProbeType, 8).Int(std::uint32_t(h.CountedAverage), 4);
    for (const TRow &r : rows) {
        if (rowFormat != 1)
            b.Int(r.IsDate ? r.DateFlag : 0, 4);
        if (r.IsDate)
            b.Date(r.Date).Fixed(r.Label, 20);
        else
            b.Real(r.Value).Flag(r.Cancelled).Raw(Side(r.Side));
    }
    return b.Data;
}

// Version 3: kind 0 coating, 1 profile, 2 climate; seven limit records.
inline QByteArray Version3(std::uint32_t kind, const QList<TRow> &rows, const std::array<TLimits, 7> &limits = {},
                           const THeaderFields &h = {}, std::int32_t declaredRows = RealCount,
                           std::int32_t readingCount = 0)
{
    TBytes b;
    Header(b, '3', 0, declaredRows == RealCount ? std::int32_t(rows.size()) : declaredRows, readingCount);
    b.Int(kind, 4).Int(0xDEADBEEF, 4).Int(0xFEEDFACE, 4);
    for (const TLimits &l : limits)
        b.Real(l.Low).Real(l.High).Flag(l.LowApplied).Flag(l.HighApplied).Real(l.Offset);
    b.Raw(Side(h.Side0)).Raw(Side(h.Side1)).Code(h.Calibration, 0x11).Code(h.Measure, 0x22);
    b.Fixed(h.Serial, 16).Fixed(h.ProbeType, 8).Int(std::uint32_t(h.CountedAverage), 4);
    for (const TRow &r : rows) {
        if (r.IsDate) {
            b.Int(r.DateFlag, 4).Date(r.Date).Fixed(r.Label, 20);
        } else {
            b.Int(0, 4).Date(r.Stamp);
            for (double v : r.Values)
                b.Real(v);
            b.Flag(r.Cancelled).Raw(Side(r.Side));
        }
    }
    return b.Data;
}

} // namespace MobileFileWriter
