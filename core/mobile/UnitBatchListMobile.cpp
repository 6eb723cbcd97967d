// TBatchList: the handheld's text and binary batch files.
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitClimateBatches.h"
#include "core/UnitLogCore.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"
#include "core/mobile/UnitMobileFile.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitFileIO.h"
#include "platform/UnitFormat.h"

#include <QStringList>
#include <cmath>
#include <cstring>

namespace MobileFile {

// Reads the count from the header bytes alone, lowest byte first: 2C 01 00 00 gives 300. A header
// that is too short gives 0. The number is returned as stored; only CheckRowCount, during an
// import, compares it with the bytes that follow.
std::int32_t HeaderReadingCount(QByteArrayView header)
{
    if (header.size() < HeaderSize)
        return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(header[ReadingCountOffset + i]);
    return std::int32_t(v);
}

// Days from 0001-01-01 to the date-time origin 1899-12-30.
constexpr std::int64_t OriginDays = 693593;
constexpr std::int64_t MsPerDay = 86400000;

// Ticks are 100 ns steps from 0001-01-01, so 10000 make a millisecond and a smaller remainder is
// dropped. The origin is subtracted in whole milliseconds before the division turns the rest into
// days: 599265648000000000 ticks are 59926564800000 ms, 129600000 past the origin, which gives
// 1.5.
TDateTime TicksToDateTime(std::int64_t ticks)
{
    const std::int64_t ms = ticks / 10000;
    return double(ms - OriginDays * MsPerDay) / double(MsPerDay);
}

// Rounds to the nearest millisecond, because a fraction of a day is seldom exact in a double and
// cutting it off could lose a millisecond. The result is therefore a multiple of 10000 ticks.
std::int64_t DateTimeToTicks(TDateTime value)
{
    const std::int64_t ms = std::llround(value * double(MsPerDay)) + OriginDays * MsPerDay;
    return ms * 10000;
}

// A bounds-checked reader of a file's bytes: a read past the end raises
// instead of taking bytes that are not there.
class TReader
{
public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the views that Take returns.
    explicit TReader(QByteArrayView data) : FData(data) {}

    qsizetype Position() const { return FPos; }
    qsizetype Remaining() const { return FData.size() - FPos; }
    // The other reads all come through here, so this is the one bounds check. It runs before FPos
    // moves, so a failed read leaves the position where it was. The message gives the size of the
    // whole data, not the position.
    QByteArrayView Take(qsizetype n)
    {
        if (n > Remaining())
            throw Exception(FormatText(LoadResStringCached(SMobileFileCutShort), {qlonglong(FData.size())}));
        const QByteArrayView v = FData.sliced(FPos, n);
        FPos += n;
        return v;
    }
    void Skip(qsizetype n) { Take(n); }
    // Reads n bytes, at most 8, lowest byte first, whatever the byte order of the machine: 01 02
    // gives 0x0201, which is 513.
    std::uint64_t Unsigned(int n)
    {
        const QByteArrayView v = Take(n);
        std::uint64_t r = 0;
        for (int i = n - 1; i >= 0; --i)
            r = (r << 8) | std::uint8_t(v[i]);
        return r;
    }
    std::uint16_t U16() { return std::uint16_t(Unsigned(2)); }
    // Narrowed to 32 bits before the sign is applied, so FF FF FF FF becomes -1 and not
    // 4294967295. CheckRowCount relies on this to see a negative count.
    std::int32_t I32() { return std::int32_t(std::uint32_t(Unsigned(4))); }
    std::int64_t I64() { return std::int64_t(Unsigned(8)); }
    // The 8 bytes are the bit pattern of a double. They are put in order as an integer and then
    // copied, since the data need not be aligned for a double.
    double Real()
    {
        const std::uint64_t bits = Unsigned(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    bool Flag() { return Unsigned(1) != 0; }
    // A 4-byte word of which the lowest byte is the code.
    std::uint8_t Code() { return std::uint8_t(Unsigned(4) & 0xFF); }
    // Blanks and NUL bytes are stripped from both ends, so an L followed by a NUL gives "L" and
    // two blanks give an empty text. Two bytes are consumed in any case.
    QString TwoChars()
    {
        QString s = FromWin1252(Take(2));
        qsizetype a = 0, b = s.size();
        while (a < b && (s[a] == u' ' || s[a] == u'\0'))
            ++a;
        while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\0'))
            --b;
        return s.mid(a, b - a);
    }
    // The text ends at the first NUL and whatever follows it in the field is ignored, but all n
    // bytes are consumed, so the next read starts at the next field.
    QString FixedText(int n)
    {
        QByteArrayView v = Take(n);
        const qsizetype nul = v.indexOf('\0');
        if (nul >= 0)
            v = v.first(nul);
        return FromWin1252(v).trimmed();
    }
    TDateTime Date() { return TicksToDateTime(I64()); }

private:
    QByteArrayView FData;
    qsizetype FPos = 0;
};

} // namespace MobileFile

namespace BatchListMobileImpl {

using namespace MobileFile;

// Every batch of the source moves to the end of the target.
void MoveAll(TBatchList &source, TBatchList &target)
{
    // Taking from the front keeps the order of the batches. Extract shortens the source, which is
    // what ends the loop.
    while (source.Count() > 0)
        target.AddItem(source.Extract(0));
}

// A declared row count must be backed by the bytes that follow: each row
// takes at least minRowSize of them. Checked before anything is allocated.
void CheckRowCount(const TReader &stream, std::int32_t rows, int minRowSize)
{
    // The division rounds down: 100 bytes left at 12 a row allow 8 rows. The caller must have read
    // all fields in front of the rows, or their bytes would be counted as row space.
    const qsizetype most = stream.Remaining() / minRowSize;
    if (rows < 0 || rows > most)
        throw Exception(
            FormatText(LoadResStringCached(SMobileFileBadRowCount), {qlonglong(rows), qlonglong(most)}));
}

// Blanks around the number are accepted. An empty text or one such as "5x" raises, which ends the
// import, and the message shows the text untrimmed.
int StrToInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(FormatText(LoadResStringCached(SInvalidInteger), {text}));
    return v;
}

// Lines ended by CR LF, CR or LF; a break at the very end opens no line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR LF pair is one break. Taken as two it would add an empty line, and the readers take
        // the first empty line as the end of the header.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Only text after the last break makes a final line. Empty lines in between are kept: "a\n\nb"
    // gives "a", "" and "b".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The value of a header label: from the fixed position just after the
// label and one blank (1-based), counted from the start of the line.
QString From(const QString &line, int position)
{
    // "Units:" has 6 characters and a blank follows, so its value starts at position 8. A line
    // that ends before the position gives an empty text. The positions passed in must change with
    // the labels.
    return line.mid(position - 1);
}

// Applies the labelled header line to the batch; false when the line has
// none of the labels.
bool ApplyHeaderLine(TBatchItem &b, const QString &line, bool format3)
{
    // The units must come before the limits and the offset in the file, because those are
    // converted with the BatchUnits known when their line is met.
    if (line.contains(u"Units:")) {
        // The value is not trimmed here, unlike those of the other labels, so a trailing blank
        // prevents a match. An unknown unit leaves BatchUnits as it was.
        const QString v = From(line, 8).toLower();
        struct Unit
        {
            const char16_t *Text;
            std::uint8_t Code;
            bool Format3Only;
        };
        // The last three names count in version 3 files only. "value" shares code 1 with "mm".
        static const Unit units[] = {{u"mm", 1, false},     {u"um", 0, false},         {u"mil", 2, false},
                                     {u"thou", 3, false},   {u"inch", 4, false},       {u"celsius", 5, true},
                                     {u"fahrenheit", 6, true}, {u"value", 1, true}};
        for (const Unit &u : units)
            if (v == QStringView(u.Text) && (format3 || !u.Format3Only))
                b.BatchUnits = u.Code;
        b.BatchResolution = b.DefaultResolution();
        return true;
    }
    if (line.contains(u"High Limit:")) {
        // The limit is converted from the batch's units to base units and stored twice, as the
        // batch's own limit and as the gauge's.
        const double v = ConvertToBaseUnits(b.BatchUnits, StrToFloatAnySep(From(line, 13).trimmed()));
        b.SetHighLimit(v);
        b.GaugeHighLimit = v;
        return true;
    }
    if (line.contains(u"Low Limit:")) {
        const double v = ConvertToBaseUnits(b.BatchUnits, StrToFloatAnySep(From(line, 12).trimmed()));
        b.SetLowLimit(v);
        b.GaugeLowLimit = v;
        return true;
    }
    if (line.contains(u"High Limit Applied:")) {
        // Any value other than "yes", in upper or lower case, switches the limit off.
        b.SetHighLimitApplied(From(line, 21).trimmed().toLower() == u"yes");
        return true;
    }
    if (line.contains(u"Low Limit Applied:")) {
        b.SetLowLimitApplied(From(line, 20).trimmed().toLower() == u"yes");
        return true;
    }
    if (line.contains(u"Probe Type:")) {
        b.ProbeType = From(line, 13).trimmed();
        return true;
    }
    if (line.contains(u"Probe Sub Types:")) {
        const QString v = From(line, 18).trimmed();
        // Split at the first '&': "F & N" gives "F" for side 0 and "N" for side 1. Without one the
        // whole text goes to side 0 and side 1 is emptied.
        const qsizetype amp = v.indexOf(u'&');
        b.SetProbeSideType(0, amp >= 0 ? v.left(amp).trimmed() : v);
        b.SetProbeSideType(1, amp >= 0 ? v.mid(amp + 1).trimmed() : QString());
        return true;
    }
    if (line.contains(u"Probe Serial:")) {
        b.ProbeSerialNumber = From(line, 15).trimmed();
        return true;
    }
    if (line.contains(u"Measure Type:")) {
        // An unknown name leaves MeasureType unchanged, but the line still counts as a header
        // line.
        const QString v = From(line, 15).trimmed().toLower();
        if (v == u"normal")
            b.MeasureType = 0;
        else if (v == u"average")
            b.MeasureType = 1;
        else if (v == u"counted average")
            b.MeasureType = 2;
        return true;
    }
    if (line.contains(u"Counted Average Count:")) {
        b.CountedAverageCount = StrToInt(From(line, 24));
        return true;
    }
    if (line.contains(u"Calibration Method:")) {
        const QString v = From(line, 21).trimmed().toLower();
        // The texts are compared in lower case and must stay spelled as the files write them. Code
        // 3 has no text here, and an unknown text keeps the batch's present method.
        static const std::pair<const char16_t *, std::uint8_t> methods[] = {
            {u"none", 0}, {u"smooth", 1}, {u"twopoint", 2}, {u"ss", 4},      {u"zerooffset", 5},
            {u"iso", 6},  {u"sspc", 7},   {u"swedish", 8},  {u"ausie", 9}};
        for (const auto &[text, code] : methods)
            if (v == QStringView(text))
                b.CalibrationMethod = code;
        return true;
    }
    if (line.contains(u"Offset:")) {
        // Must be known before the rows are read, since ReadingKind looks at Offset for each
        // reading.
        b.Offset = ConvertToBaseUnits(b.BatchUnits, StrToFloatAnySep(From(line, 9).trimmed()));
        return true;
    }
    return false;
}

// Text readers fill at most the rows sized up front.
void CheckTextRow(int row)
{
    // Rows count from 0, so the last one accepted is TextRowCapacity - 1.
    if (row >= TextRowCapacity)
        throw Exception(FormatText(LoadResStringCached(SMobileFileTooManyRows), {TextRowCapacity}));
}

// The batch's Offset must be set before this is called. The marks add up: a cancelled reading in a
// batch with an offset carries all three.
TReadingTypeSet ReadingKind(const TBatchItem &b, bool cancelled)
{
    TReadingTypeSet kind{rtReading};
    if (b.Offset != 0)
        kind.Include(rtOffset);
    if (cancelled)
        kind.Include(rtCancelled);
    return kind;
}

// Batch kinds of version 3 files.
constexpr int KindCoating = 0;
constexpr int KindProfile = 1;
constexpr int KindClimate = 2;

// Sets up the batches of a kind (coating and profile: batch 0; climate:
// all seven). Text files also clear the limit flags.
void SetUpBatches(TBatchList &list, int kind, bool clearLimitFlags)
{
    // Only the text readers ask for this. In the binary format the flags have been read from the
    // file before SetUpBatches runs, and clearing would lose them.
    const auto clearFlags = [&](TBatchItem &b) {
        if (clearLimitFlags) {
            b.SetLowLimitApplied(false);
            b.SetHighLimitApplied(false);
            b.SetNominalApplied(false);
        }
    };
    // Only the first batch is set up for these kinds; further batches in the list are left as they
    // are.
    if (kind != KindClimate) {
        TBatchItem &b = *list[0];
        b.Description.clear();
        b.BatchType = kind == KindProfile ? 4 : btCoating;
        b.BatchUnits = buMicrons;
        b.BatchResolution = b.DefaultResolution();
        clearFlags(b);
        return;
    }
    // The list must already hold seven batches, in the order ClimateBatch numbers them.
    for (int i = 0; i < 7; ++i) {
        TBatchItem &b = *list[i];
        b.Description = ClimateBatch::Description(i);
        b.BatchType = ClimateBatch::BatchType(i);
        b.TimeStampedReadings = true;
        // Relative humidity is no temperature, so it gets a resolution of 1 and its unit names
        // from the climatic table, while the other six are in Celsius.
        if (i == ClimateBatch::RH) {
            b.BatchResolution = 1;
            b.BatchMiscUnits = MiscUnitShortName(btClimatic, 3);
            b.BatchMiscUnitsDesc = MiscUnitLongName(btClimatic, 3);
        } else {
            b.BatchUnits = buCelsius;
            b.BatchResolution = b.DefaultResolution();
            b.NoOffsetColumn = i == ClimateBatch::DeltaT;
        }
        clearFlags(b);
    }
}

// Cuts a batch that was sized to TextRowCapacity down to the rows really filled. The readings are
// passed separately because date rows and cancelled readings take up rows without being counted.
void Finish(TBatchItem &b, int rows, int readings)
{
    b.Readings = readings;
    b.SetRowCount(rows);
    b.MarkStatisticsOutOfDate();
}

} // namespace BatchListMobileImpl

// Empty parts are dropped, so two separators in a row count as one and later fields move forward:
// "1\t\t12.5" gives two fields. ReadMobileText tells its kinds of row apart by this number.
void TBatchList::SplitFields(const QString &line, QChar separator, QStringList &fields)
{
    // The program's code page has no double-byte characters, so every
    // separator character separates.
    fields = line.split(separator, Qt::SkipEmptyParts);
}

void TBatchList::ImportMobileTextFile(const QString &fileName)
{
    QByteArray bytes;
    const TFileIOResult r = ReadRegularFile(fileName, bytes);
    if (!r.Ok()) {
        qCWarning(lcCore) << "Handheld text file not read:" << fileName << r.Reason;
        throw EFOpenError(fileName, r.Reason);
    }
    const QStringList lines = BatchListMobileImpl::SplitLines(FromWin1252(bytes));
    // A file with no more than a title line is ignored without an error and the list stays as it
    // is. The same holds for a title that is neither of the two below.
    if (lines.size() <= 1)
        return;
    // Whole lines are compared, so the longer version 3 title does not match here.
    if (lines[0] == u"Tessaly Mobile Batch")
        ReadMobileText(fileName, lines);
    else if (lines[0] == u"Tessaly Mobile Batch 3")
        ReadMobileText3(fileName, lines);
}

void TBatchList::ReadMobileText(const QString &fileName, const QStringList &lines)
{
    using namespace BatchListMobileImpl;
    // The batch is built in a list of its own, so a bad number or too many rows raises before this
    // list has been touched.
    TBatchList fresh;
    TBatchItem &b = *fresh.Add();
    b.Name = ExtractFileNameNoExt(fileName);
    b.BatchType = btCoating;
    b.SetRowCount(TextRowCapacity);
    const TDateTime now = Now();
    bool blankMet = false;
    int row = 0, readings = 0;
    QStringList fields;
    for (const QString &line : lines) {
        // Tried on every line, also after the blank one, so a labelled line further down still
        // changes the batch and takes no row.
        if (ApplyHeaderLine(b, line, false))
            continue;
        // Up to the first blank line, lines without a known label, such as the title, are skipped.
        // The blank line itself takes no row.
        if (!blankMet) {
            if (line.trimmed().isEmpty())
                blankMet = true;
            continue;
        }
        CheckTextRow(row);
        SplitFields(line, u'\t', fields);
        // Three fields or more make a reading: the side is in the second, the value in the third,
        // and a "*" in the fourth cancels it. The first is not used. The file gives no time for a
        // reading, so the time of the import is stored.
        if (fields.size() >= 3) {
            b.SetReading(row, ConvertToBaseUnits(b.BatchUnits, StrToFloatAnySep(fields[2].trimmed())));
            b.SetTimeStamp(row, now);
            b.SetReadingSideTag(row, fields[1].trimmed());
            const bool cancelled = fields.size() >= 4 && fields[3].trimmed() == u"*";
            b.SetReadingType(row, ReadingKind(b, cancelled));
            if (!cancelled)
                ++readings;
        } else if (!fields.isEmpty()) {
            // A line with one or two fields is a date row. Its date is stored as the value of the
            // row and also becomes the batch's creation date, so the last such row decides. The
            // label starts at character 20, after 19 characters of date and time and a blank.
            const TDateTime d = ParseXmlDateTime(fields[0]);
            b.CreationDate = d;
            b.SetReading(row, d);
            b.SetTimeStamp(row, now);
            b.SetReadingTag(row, fields[0].mid(20).trimmed());
            b.SetReadingType(row, TReadingTypeSet{rtDateTime});
        }
        ++row;
    }
    Finish(b, row, readings);
    // Adds to the batches the list already holds; nothing is cleared first.
    MoveAll(fresh, *this);
}

void TBatchList::ReadMobileText3(const QString &fileName, const QStringList &lines)
{
    using namespace BatchListMobileImpl;
    int kind = KindCoating;
    // The kind must be known before the batches are made, so it is looked for on the second line
    // alone. Without it, or with another word, the file is read as coating.
    if (lines.size() > 1 && lines[1].contains(u"BatchType:")) {
        const QString t = From(lines[1], 12).toLower();
        if (t == u"climate")
            kind = KindClimate;
        else if (t == u"profile")
            kind = KindProfile;
    }
    const int count = kind == KindClimate ? 7 : 1;
    TBatchList fresh;
    const QString name = ExtractFileNameNoExt(fileName);
    for (int i = 0; i < count; ++i) {
        TBatchItem *b = fresh.Add();
        b->Name = name;
        b->SetRowCount(TextRowCapacity);
    }
    // Comes before the lines are read, so that a "Units:" or "Applied:" line can replace these
    // defaults.
    SetUpBatches(fresh, kind, true);

    const TDateTime now = Now();
    // Each batch fills its own rows, so each needs its own counters.
    std::vector<int> rows(size_t(count), 0), readings(size_t(count), 0);
    int current = 0;
    bool mark = false;
    for (const QString &line : lines) {
        if (line == u".") {
            // The last batch may be closed by a "." too, so current may reach count but not pass
            // it: with seven batches the seventh "." is accepted and an eighth raises.
            if (++current > count)
                RaiseListIndexError(current);
            // The next batch starts with a header of its own, which again runs to a blank line.
            mark = false;
            continue;
        }
        TBatchItem &b = *fresh.GetItem(current);
        if (ApplyHeaderLine(b, line, true))
            continue;
        if (!mark) {
            if (line.trimmed().isEmpty())
                mark = true;
            continue;
        }
        int &row = rows[size_t(current)];
        CheckTextRow(row);
        // A '!' anywhere in the line makes it a date row. Character 0 is passed over, the date
        // lies in the 20 characters after it and the label starts at character 21.
        if (line.contains(u'!')) {
            const TDateTime d = ParseXmlDateTime(line.mid(1, 20));
            b.CreationDate = d;
            b.UpdateDate = d;
            b.SetReading(row, d);
            b.SetTimeStamp(row, now);
            b.SetReadingTag(row, line.mid(21).trimmed());
            b.SetReadingType(row, TReadingTypeSet{rtDateTime});
        } else {
            QString valueText;
            // Fixed columns. In a climate row the first 20 characters are the time of the reading
            // and the next 10 its value. In the other kinds the first 20 are not read, 3 hold the
            // side and 10 the value, and the time of the import is stored.
            if (kind == KindClimate) {
                b.SetTimeStamp(row, ParseXmlDateTime(line.left(20).trimmed()));
                valueText = line.mid(20, 10).trimmed();
            } else {
                b.SetReadingSideTag(row, line.mid(20, 3).trimmed());
                valueText = line.mid(23, 10).trimmed();
                b.SetTimeStamp(row, now);
            }
            b.SetReading(row, ConvertToBaseUnits(b.BatchUnits, StrToFloatAnySep(valueText)));
            const bool cancelled = line.contains(u'*');
            b.SetReadingType(row, ReadingKind(b, cancelled));
            if (!cancelled)
                ++readings[size_t(current)];
        }
        ++row;
    }
    for (int i = 0; i < count; ++i)
        Finish(*fresh[i], rows[size_t(i)], readings[size_t(i)]);
    // Reached only when the whole file has been read, so a failure above leaves the old batches in
    // place.
    Clear();
    MoveAll(fresh, *this);
}

// Reads the whole file into memory first; the buffer stays alive until the import is done, as the
// reader only refers to it. The batches take the file's name without its extension.
void TBatchList::ImportMobileFile(const QString &fileName)
{
    QByteArray bytes;
    const TFileIOResult r = ReadRegularFile(fileName, bytes);
    if (!r.Ok()) {
        qCWarning(lcCore) << "Handheld file not read:" << fileName << r.Reason;
        throw EFOpenError(fileName, r.Reason);
    }
    ImportMobileStream(bytes, ExtractFileNameNoExt(fileName));
}

void TBatchList::ImportMobileStream(QByteArrayView stream, const QString &batchName)
{
    MobileFile::TReader reader(stream);
    // The size is tested first, so that the bytes looked at here and for the version exist. The
    // reader has not moved yet: each format reader skips these three bytes itself.
    if (stream.size() < 3 || stream[0] != 'T' || stream[1] != 'S')
        throw Exception(LoadResStringCached(SUnableToImport));
    const char version = stream[2];
    TBatchList fresh;
    // Both version letters share one layout. The readers run on the fresh list, so the Clear
    // inside them does not touch this one.
    if (version == 'B' || version == '2')
        fresh.ReadMobileBinary(reader, batchName);
    else if (version == '3')
        fresh.ReadMobileBinary3(reader, batchName);
    else
        throw Exception(LoadResStringCached(SUnableToImport));
    // The declared rows end the file: what follows them is damage, not rows
    // to leave unread.
    if (reader.Remaining() > 0)
        throw Exception(FormatText(LoadResStringCached(SMobileFileTrailingBytes), {qlonglong(reader.Remaining())}));
    // The old batches go only now, after the last check that can reject the file.
    Clear();
    BatchListMobileImpl::MoveAll(fresh, *this);
}

void TBatchList::ReadMobileBinary(MobileFile::TReader &stream, const QString &batchName)
{
    using namespace BatchListMobileImpl;
    stream.Skip(3);
    // A value of 1 means that the rows are readings only and carry no type word in front.
    const bool readingsOnly = stream.U16() == 1;
    const std::int32_t rows = stream.I32();
    stream.Skip(4);

    Clear();
    TBatchItem &b = *Add();
    b.Name = batchName;
    b.BatchType = 0;
    // Limits, offset and readings are taken as stored, without the conversion to base units that
    // the text formats need.
    b.BatchUnits = 0;
    b.SetLowLimit(stream.Real());
    b.GaugeLowLimit = b.LowLimit;
    b.SetHighLimit(stream.Real());
    b.GaugeHighLimit = b.HighLimit;
    b.SetLowLimitApplied(stream.Flag());
    b.SetHighLimitApplied(stream.Flag());
    b.SetProbeSideType(0, stream.TwoChars());
    b.SetProbeSideType(1, stream.TwoChars());
    b.Offset = stream.Real();
    b.CalibrationMethod = stream.Code();
    b.MeasureType = stream.Code();
    b.ProbeSerialNumber = stream.FixedText(16);
    b.ProbeType = stream.FixedText(8);
    b.CountedAverageCount = stream.I32();

    // Where rows have a type word, its 4 bytes are part of the smallest row.
    CheckRowCount(stream, rows, readingsOnly ? Version1ReadingSize : 4 + Version1ReadingSize);
    b.Rows = rows;
    b.AllocateRows();
    int readings = 0;
    for (int row = 0; row < rows; ++row) {
        // The order of the test matters: with readings only, no type word may be consumed.
        // Otherwise a word of 0 announces a reading and any other value a date with a label.
        if (readingsOnly || stream.I32() == 0) {
            b.SetReading(row, stream.Real());
            const bool cancelled = stream.Flag();
            b.SetReadingSideTag(row, stream.TwoChars());
            b.SetReadingType(row, ReadingKind(b, cancelled));
            if (!cancelled)
                ++readings;
        } else {
            // The date is kept as the value of the row, and the row is not counted as a reading.
            b.SetReading(row, stream.Date());
            b.SetReadingType(row, TReadingTypeSet{rtDateTime});
            b.SetReadingTag(row, stream.FixedText(LabelSize));
        }
    }
    b.Readings = readings;
    b.MarkStatisticsOutOfDate();
}

void TBatchList::ReadMobileBinary3(MobileFile::TReader &stream, const QString &batchName)
{
    using namespace BatchListMobileImpl;
    // The three signature bytes and the two after them, which puts the row count at byte 5 as in
    // the older layout.
    stream.Skip(5);
    const std::int32_t rows = stream.I32();
    stream.Skip(4);

    Clear();
    const int kind = stream.Code();
    // Checked before use, because SetUpBatches would treat an unknown kind as coating.
    if (kind != KindCoating && kind != KindProfile && kind != KindClimate)
        throw Exception(LoadResStringCached(SInvalidBatchType));
    stream.Skip(8);
    // The file holds seven blocks of 26 bytes, two limits, two flags and an offset, whatever the
    // kind. All seven must be read to reach the fields behind them, even when only the first batch
    // is kept.
    for (int i = 0; i < 7; ++i) {
        TBatchItem &b = *Add();
        b.Name = batchName;
        b.SetLowLimit(stream.Real());
        b.SetHighLimit(stream.Real());
        b.SetLowLimitApplied(stream.Flag());
        b.SetHighLimitApplied(stream.Flag());
        b.Offset = stream.Real();
    }
    SetUpBatches(*this, kind, false);

    // Stored once in the file and given to each batch below.
    const QString side0 = stream.TwoChars();
    const QString side1 = stream.TwoChars();
    const std::uint8_t calibration = stream.Code();
    const std::uint8_t measure = stream.Code();
    const QString serial = stream.FixedText(16);
    const QString probeType = stream.FixedText(8);
    const std::int32_t countedAverage = stream.I32();
    // Matters more here than in the older format, as seven batches are given this number of rows.
    CheckRowCount(stream, rows, Version3DateSize);
    for (int i = 0; i < 7; ++i) {
        TBatchItem &b = *GetItem(i);
        b.SetProbeSideType(0, side0);
        b.SetProbeSideType(1, side1);
        b.CalibrationMethod = calibration;
        b.MeasureType = measure;
        b.ProbeSerialNumber = serial;
        b.ProbeType = probeType;
        b.CountedAverageCount = countedAverage;
        b.Rows = rows;
        b.AllocateRows();
    }

    int readings[7] = {};
    for (int row = 0; row < rows; ++row) {
        if (stream.I32() == 0) {
            const TDateTime stamp = stream.Date();
            // The seven values come before the flag and the side that apply to all of them, so
            // they are held until those are known.
            double values[7];
            for (double &v : values)
                v = stream.Real();
            const bool cancelled = stream.Flag();
            const QString side = stream.TwoChars();
            for (int i = 0; i < 7; ++i) {
                TBatchItem &b = *GetItem(i);
                b.SetTimeStamp(row, stamp);
                b.SetReading(row, values[i]);
                b.SetReadingSideTag(row, side);
                // Asked for each batch, since each has its own Offset and may differ in the offset
                // mark.
                b.SetReadingType(row, ReadingKind(b, cancelled));
                if (!cancelled)
                    ++readings[i];
            }
        } else {
            const TDateTime date = stream.Date();
            const QString label = stream.FixedText(LabelSize);
            // The date row goes into all seven, so that a row number means the same moment in each
            // batch.
            for (int i = 0; i < 7; ++i) {
                TBatchItem &b = *GetItem(i);
                b.SetReading(row, date);
                b.SetReadingType(row, TReadingTypeSet{rtDateTime});
                b.SetReadingTag(row, label);
            }
        }
    }
    for (int i = 0; i < 7; ++i) {
        GetItem(i)->Readings = readings[i];
        GetItem(i)->MarkStatisticsOutOfDate();
    }
    const int keep = kind == KindClimate ? 7 : 1;
    // Only now can the unused batches go, as the loops above address all seven. Deleting from the
    // end leaves batch 0, the one SetUpBatches prepared for coating and profile.
    while (Count() > keep)
        Delete(Count() - 1);
}
