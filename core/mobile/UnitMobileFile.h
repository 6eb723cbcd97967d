#pragma once
// The handheld's batch files: binary ".tsm" files (versions 1 and 3) and
// labelled text files. TBatchList reads them (UnitBatchListMobile.cpp); this
// unit holds what the readers, the handheld link and the tests share.
#include "platform/UnitDateTime.h"
#include "platform/UnitResString.h"

#include <QByteArrayView>
#include <cstdint>

// Texts of the handheld files (identifier block 2150-2159; the climate
// batch descriptions are in core/UnitClimateBatches.h).
inline constexpr TResStringRec SUnableToImport{2150, "SUnableToImport", "Unable to import"};
inline constexpr TResStringRec SInvalidBatchType{2151, "SInvalidBatchType", "Invalid Batch Type"};
inline constexpr TResStringRec SMobileFileCutShort{2152, "SMobileFileCutShort",
                                                   "Handheld batch file is cut short at byte %d"};
inline constexpr TResStringRec SMobileFileBadRowCount{
    2153, "SMobileFileBadRowCount", "Handheld batch file is damaged: %d rows are declared but it holds at most %d"};
inline constexpr TResStringRec SMobileFileTooManyRows{
    2154, "SMobileFileTooManyRows", "Handheld batch file holds more than %d rows in one batch"};
inline constexpr TResStringRec SInvalidInteger{2155, "SInvalidInteger", "'%s' is not a valid integer value"};
inline constexpr TResStringRec SMobileFileTrailingBytes{
    5001, "SMobileFileTrailingBytes", "Handheld batch file is damaged: %d bytes follow its declared rows"};

namespace MobileFile {

// Binary layout.
inline constexpr int HeaderSize = 13;
inline constexpr int RowCountOffset = 5;
// The handheld keeps its reading count in the header's last word; the
// batch list of the handheld link shows it without reading the rows.
inline constexpr int ReadingCountOffset = 9;
inline constexpr int Version1BodySize = 79 - HeaderSize;
inline constexpr int Version1ReadingSize = 11;
inline constexpr int Version1DateSize = 28;
inline constexpr int Version3LimitRecordSize = 26;
inline constexpr int Version3RowsOffset = 247;
inline constexpr int Version3ReadingSize = 71;
inline constexpr int Version3DateSize = 32;
inline constexpr int LabelSize = 20;
// Text files: rows one batch can take.
inline constexpr int TextRowCapacity = 65535;

// The reading count of a file from its first 13 bytes; 0 when fewer.
std::int32_t HeaderReadingCount(QByteArrayView header);

// 100-nanosecond intervals since 0001-01-01 as a date-time, through whole
// milliseconds.
TDateTime TicksToDateTime(std::int64_t ticks);
// The reverse, for writers of test files.
std::int64_t DateTimeToTicks(TDateTime value);

} // namespace MobileFile
