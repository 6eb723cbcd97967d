#pragma once
// The Rowan, the oldest climate gauge: no command protocol. When the user
// starts its export it prints its memory at 19200 baud as text lines, one
// group of lines per logged record: a date line ("N..."), then the RH,
// Tair, Tsurf, Tdew and Delta lines, each with a value and a unit. A
// print-out becomes five batches (RH, Ta, Ts, Td, Delta T) with one
// time-stamped row per record. The Rowan has no live readings.
#include "comms/printstream/UnitVostrelPrintInterface.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// The Rowan gauges' exception (the Rowan mk2 raises it too).
TESSALY_PRINT_EXCEPTION(VostGaugeRowanException);

// Texts of the Rowan gauges (identifiers 12640-12659).
inline constexpr TResStringRec SRowanInvalidResponse{12640, "SRowanInvalidResponse",
                                                     "Communications Error: (Invalid Response)"};
inline constexpr TResStringRec SRowanBadInterval{12641, "SRowanBadInterval", "'%s' is not a valid logging interval"};
inline constexpr TResStringRec SRowanBadDataLine{12642, "SRowanBadDataLine", "'%s' is not a valid data line"};
inline constexpr TResStringRec SRowanBadDate{12643, "SRowanBadDate", "'%s' is not a valid date and time"};

// Kinds of the record lines; 1-5 are the value lines in batch order.
enum TRowanLineKind : int { rlIgnored, rlRH, rlTa, rlTs, rlTd, rlDeltaT, rlDate };

// One classified record line.
struct TRowanRecordLine
{
    int Kind = rlIgnored;
    double Value = 0;    // as printed, in the line's unit
    QString DateText;    // the date line's text
    std::uint8_t Unit = 0; // 0 Celsius, 1 Fahrenheit, 3 the RH line's per cent
};

class TVostrelRowanInterface : public TVostrelPrintInterfaceOf<VostGaugeRowanException>
{
public:
    explicit TVostrelRowanInterface(const TCommsTimings &timings = {});

    // Classifies a line (carriage returns dropped). A value line without a
    // blank after its value raises "Invalid Reading"; a value that is no
    // number raises EConvertError.
    TRowanRecordLine ClassifyLine(const QByteArray &line) const;
    // Reads one line and classifies it.
    TRowanRecordLine ReadRecordLine();
    // Reads one record and applies it to the list: True when a record was
    // applied; False when reading failed (time-out, lost line, a bad value),
    // with nothing applied. A record whose time does not read raises
    // EConvertError.
    bool ReadRecord(TBatchList &list);

    // The record's time from its date text: day and month at columns 1-2
    // and 4-5 (month first when the gauge prints Fahrenheit), year 7-10,
    // hour 12-13, minute 15-16. Raises EConvertError.
    static TDateTime RecordTime(const QString &dateText, bool fahrenheit);
    // Appends one record (values of the kinds 1-5 in order) under the
    // list's lock, making the five batches when the list is empty.
    static void ApplyRecord(TBatchList &list, const TRowanRecordLine (&values)[5], TDateTime time);
};
