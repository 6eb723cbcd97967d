#pragma once
// Texts of the batch files: the date-time form "yyyy-mm-dd hh:nn:ss" and the
// batch name and folder that come from a file's path.
#include "platform/UnitDateTime.h"
#include <QString>
#include <QStringView>
#include <cstddef>

// Appends "yyyy-mm-dd hh:nn:ss" (the time rounded to the millisecond, the
// seconds then cut).
void AppendBatchDateTime(QString &out, TDateTime value);
// The same text into out, which has room for BatchDateTimeRoom chars; its length.
inline constexpr std::size_t BatchDateTimeRoom = 40;
std::size_t BatchDateTimeChars(TDateTime value, char *out);
QString FormatBatchDateTime(TDateTime value);
// Reads by position: year 1-4, month 6-7, day 9-10, hour 12-13, minute
// 15-16, second 18-19; the separators are not examined. False when a field
// is not a number or the moment does not exist.
bool TryParseBatchDateTime(QStringView text, TDateTime &value);

// The common case of TryParseBatchDateTime on characters of any width: when
// every field position holds two or four digits, true with `result` 1 (value
// set) or -1 (the moment does not exist); false when the text needs the
// general reading.
template <typename Char>
bool TryParseFixedBatchDateTime(const Char *text, qsizetype size, TDateTime &value, int &result)
{
    if (size < 19)
        return false;
    constexpr int at[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    int d[14];
    for (int i = 0; i < 14; ++i) {
        const auto c = static_cast<unsigned>(text[at[i]]) - unsigned('0');
        if (c > 9)
            return false;
        d[i] = int(c);
    }
    const int year = ((d[0] * 10 + d[1]) * 10 + d[2]) * 10 + d[3];
    result = TryEncodeDateTime(year, d[4] * 10 + d[5], d[6] * 10 + d[7], d[8] * 10 + d[9], d[10] * 10 + d[11],
                               d[12] * 10 + d[13], 0, value)
                 ? 1
                 : -1;
    return true;
}

// TryParseFixedBatchDateTime over the bytes of a list: the stamps of a list
// mostly share their day, whose number is worked out once (the moment is the
// one TryEncodeDateTime gives).
class TFixedBatchDateReader
{
public:
    bool Read(const char *text, qsizetype size, TDateTime &value, int &result);

private:
    char FDay[10] = {};
    bool FHaveDay = false;
    bool FDayExists = false;
    TDateTime FDayValue = 0;
};

// The file name without folder and extension: the batch's Name.
QString BatchFileNameNoExt(const QString &fileName);
// The folder of the file with its trailing '/', empty for a bare name.
QString BatchFileFolder(const QString &fileName);
