// The "Batch" element of the batch files and the single-batch file (".tsb").
#include "core/xml/GmXml.h"
#include "core/UnitLogCore.h"
#include "core/batch/UnitBatchFileText.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchStrings.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitNumberText.h"
#include "core/pictures/UnitVostGraphic.h"
#include "platform/UnitCodePage.h"
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <limits>

namespace BatchFileImpl {

using namespace BatchStrings;

const QString DataReadingTimeStamp = QStringLiteral("DataReadingTimeStamp");
const QString DataReadingTag = QStringLiteral("DataReadingTag");
const QString DataReadingSideTag = QStringLiteral("DataReadingSideTag");
const QString DataReadingType = QStringLiteral("DataReadingType");
const QString DataValue = QStringLiteral("DataValue");

// The lookup result is dereferenced without a test because an absent element also yields a node,
// one whose IsMissing() is true. Callers that must tell an absent element from an empty one have
// to ask for that.
const TGmXmlNode &Find(const TGmXmlNodeList &children, QStringView name)
{
    return *children.FindByName(name);
}

QString ReadText(const TGmXmlNodeList &children, QStringView name)
{
    return Find(children, name).GetAsString();
}

qint64 ReadInteger(const TGmXmlNodeList &children, QStringView name)
{
    return Find(children, name).GetAsInteger();
}

std::int32_t ReadInt32(const TGmXmlNodeList &children, QStringView name)
{
    return static_cast<std::int32_t>(ReadInteger(children, name));
}

std::uint8_t ReadByte(const TGmXmlNodeList &children, QStringView name)
{
    return static_cast<std::uint8_t>(ReadInteger(children, name));
}

bool ReadBoolean(const TGmXmlNodeList &children, QStringView name)
{
    return Find(children, name).GetAsBoolean();
}

double ReadReal(const TGmXmlNodeList &children, QStringView name)
{
    return Find(children, name).GetAsFloat();
}

// Stricter than the plain readers above: an absent element and a text that does not parse both
// throw, and the message names the element. No default date is put in place of a damaged one.
TDateTime ReadRequiredDate(const TGmXmlNodeList &children, QStringView name)
{
    const TGmXmlNode &node = Find(children, name);
    if (node.IsMissing())
        throw EConvertError(BatchText(SBatchFileMissingElement, {name.toString()}));
    const QString text = node.GetAsString();
    TDateTime value = 0;
    if (!TryParseBatchDateTime(text, value))
        throw EConvertError(BatchText(SBatchFileBadDate, {text, name.toString()}));
    return value;
}

// Long items are cut so a message stays readable.
QString ShownItem(QStringView item)
{
    // An item of 40 characters is shown whole; one of 41 becomes its first 40 characters and three
    // dots.
    QString shown = item.left(40).toString();
    if (item.size() > 40)
        shown += QStringLiteral("...");
    return shown;
}

// Takes the row counted from zero and reports it counted from one, so index 0 is shown as row 1.
// Being noreturn, it lets the parse lambdas below end a failed branch without inventing a value.
[[noreturn]] void BadItem(int row, const QString &list, QStringView item)
{
    throw EConvertError(BatchText(SBatchFileBadValue, {QString::number(row + 1), list, ShownItem(item)}));
}

// A value item of a reading row: a number, ',' accepted for '.'. The texts
// that the writer gives NaN and the infinities read back as those.
bool TryParseReadingValue(QStringView item, double &value)
{
    if (TryParseXmlFloat(item, value))
        return true;
    if (item.contains(u',')) {
        // The copy is made only after the item was refused as it stands, so lists written with '.'
        // pay nothing for this. An item such as "3,5" is tried again as "3.5".
        QString dotted = item.toString();
        dotted.replace(u',', u'.');
        if (TryParseXmlFloat(dotted, value))
            return true;
    }
    // The match is exact, including case.
    if (item == u"NAN") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (item == u"INF" || item == u"-INF") {
        // Just two texts reach this point, so the first character is enough to settle the sign.
        value = item.front() == u'-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

// Reads one comma list. Every item is counted; the first `limit` are turned
// into values by parse(index, item), which throws on a bad item. A list held
// as bytes is read in place: parseBytes(index, item) reads an item's bytes and
// hands what it cannot read to parse, widened, so both read alike. A list
// with an escape in it is read as characters, unescaped.
template <typename T, typename Parse, typename ParseBytes>
std::vector<T> ReadList(const TGmXmlNodeList &children, const QString &name, qsizetype limit,
                        qsizetype &itemCount, Parse parse, ParseBytes parseBytes)
{
    std::vector<T> items;
    // Counts the items found, not those kept. With a limit of 3 and a list of 5, the result holds
    // 3 values and itemCount is 5, which is how the caller notices a list that is too long.
    itemCount = 0;
    const TGmXmlNode &node = *children.FindByName(name);
    const QByteArrayView bytes = node.TextBytes();
    // An escape starts with '&', so bytes without one are already the final text and can be
    // scanned where they lie.
    if (node.TextIsBytes() && !bytes.contains('&')) {
        // The smaller of the two bounds wins: a limit of 1000000 with a list of 9 bytes reserves 9
        // / 2 + 1 = 5 places, so a large declared count costs no memory by itself.
        items.reserve(size_t(std::min(limit, bytes.size() / 2 + 1)));
        TCommaTextScanner<char> scanner(bytes.data(), bytes.size());
        std::string scratch;
        qsizetype begin = 0, end = 0;
        bool doubled = false;
        while (scanner.Next(begin, end, doubled)) {
            if (itemCount < limit) {
                std::string_view item;
                if (doubled) {
                    // The item cannot be viewed in place here, so it is rebuilt in scratch. The
                    // view then points into scratch and lasts until the next such item overwrites
                    // it; parseBytes must return a value of its own and not hold on to the view.
                    TCommaTextScanner<char>::Collapse(bytes.data(), begin, end, scratch);
                    item = scratch;
                } else if (begin >= 0) {
                    // A negative begin skips this branch and leaves the item an empty view. The
                    // offsets must not be used in that case.
                    item = std::string_view(bytes.data() + begin, size_t(end - begin));
                }
                // The character parser is handed along so that parseBytes can fall back on it for
                // this same index.
                items.push_back(parseBytes(itemCount, item, parse));
            }
            // Stands outside the limit test on purpose: items beyond the limit must still be
            // counted.
            ++itemCount;
        }
        return items;
    }
    const QString text = node.GetAsString();
    // Each item takes at least two characters: the file backs what is reserved.
    items.reserve(size_t(std::min(limit, text.size() / 2 + 1)));
    // The reader works on the unescaped text, which therefore has to stay alive until the loop
    // ends. Counting and limit follow the same rules as in the byte loop above.
    TCommaTextReader reader(text);
    QStringView item;
    QString scratch;
    while (reader.Next(item, scratch)) {
        if (itemCount < limit)
            items.push_back(parse(itemCount, item));
        ++itemCount;
    }
    return items;
}

QString Widened(std::string_view item)
{
    // Tags are short and nearly always ASCII: widened in one pass, and again
    // through the code page only when they are not.
    if (item.empty())
        return QString::fromLatin1(item.data(), 0);
    QString out(qsizetype(item.size()), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    unsigned char high = 0;
    for (size_t i = 0; i < item.size(); ++i) {
        const auto c = static_cast<unsigned char>(item[i]);
        // Gathers the bits of the whole item, so one test after the loop tells whether some byte
        // was outside ASCII. For 0x41 and 0xE9 the result is 0xE9, which is at least 0x80, and the
        // item is converted again as Windows-1252.
        high |= c;
        d[i] = c;
    }
    if (high >= 0x80)
        return FromWin1252(QByteArrayView(item.data(), qsizetype(item.size())));
    return out;
}

// For lists whose items have no reading of bytes of their own.
template <typename Parse>
auto WidenedItem(qsizetype index, std::string_view item, Parse &parse)
{
    // The index is passed on unchanged, so an error raised by the character parser names the right
    // row.
    return parse(index, Widened(item));
}

// Both parsers accept whatever text they get, so a tag list is not refused for an item's content.
// What can be wrong with it is its count, which the caller checks through itemCount.
std::vector<QString> ReadTextList(const TGmXmlNodeList &children, const QString &name, qsizetype limit,
                                  qsizetype &itemCount)
{
    return ReadList<QString>(
        children, name, limit, itemCount, [](qsizetype, QStringView item) { return item.toString(); },
        [](qsizetype, std::string_view item, auto &) { return Widened(item); });
}

} // namespace BatchFileImpl

void TBatchItem::ReadXml(const TGmXmlNode &element)
{
    // Everything is read into a fresh batch first, so a damaged element
    // leaves this batch as it was.
    TBatchItem fresh;
    fresh.ReadXmlFields(element);
    // The element does not supply Name and Folder, so they are carried over before the swap. They
    // are moved after the read has succeeded; moved earlier, they would be lost if the read threw.
    fresh.Name = std::move(Name);
    fresh.Folder = std::move(Folder);
    SwapWith(fresh);
}

// Fills the fields in place and may throw halfway, leaving a mix of old and new. ReadXml and
// LoadFromFile therefore call it on a fresh batch and swap that in afterwards; a new caller should
// do the same.
void TBatchItem::ReadXmlFields(const TGmXmlNode &element)
{
    using namespace BatchFileImpl;
    const TGmXmlNodeList &c = element.Children();
    Description = ReadText(c, u"Description");
    Slot = ReadInt32(c, u"Slot");
    Readings = ReadInt32(c, u"Readings");
    Tagged = ReadBoolean(c, u"Tagged");
    CreationDate = ReadRequiredDate(c, u"CreationDate");
    UpdateDate = ReadRequiredDate(c, u"UpdateDate");
    ProbeSerialNumber = ReadText(c, u"ProbeSerialNumber");
    ProbeType = ReadText(c, u"ProbeType");
    MeasureType = ReadByte(c, u"MeasureType");
    BatchType = ReadByte(c, u"BatchType");
    HighLimit = ReadReal(c, u"HighLimit");
    Nominal = ReadReal(c, u"Nominal");
    LowLimit = ReadReal(c, u"LowLimit");
    GaugeHighLimit = ReadReal(c, u"GaugeHighLimit");
    GaugeLowLimit = ReadReal(c, u"GaugeLowLimit");
    HighLimitApplied = ReadBoolean(c, u"HighLimitApplied");
    NominalApplied = ReadBoolean(c, u"NominalApplied");
    LowLimitApplied = ReadBoolean(c, u"LowLimitApplied");
    Note = ReadText(c, u"Note");
    GaugeSerialNumber = ReadText(c, u"GaugeSerialNumber");
    BatchUnits = ReadByte(c, u"BatchUnits");
    BatchResolution = ReadInt32(c, u"BatchResolution");
    BatchMiscUnits = ReadText(c, u"BatchMiscUnits");
    BatchMiscUnitsDesc = ReadText(c, u"BatchMiscUnitsDesc");
    CalibrationMethod = ReadByte(c, u"CalibrationMethod");
    GaugeOffset = ReadReal(c, u"GaugeOffset");
    Offset = ReadReal(c, u"Offset");
    GaugeTypeID = ReadText(c, u"GaugeTypeID");
    CountedAverageCount = ReadInt32(c, u"CountedAverageCount");
    TimeStampedReadings = ReadBoolean(c, u"TimeStampedReadings");
    Sequence = ReadText(c, u"Sequence");
    Tag = ReadText(c, u"Tag");
    NoOffsetColumn = ReadBoolean(c, u"NoOffsetColumn");
    ReadPictureXml(c);
    ProbeSideType[0] = ReadText(c, u"ProbeSide0Type");
    ProbeSideType[1] = ReadText(c, u"ProbeSide1Type");

    FreeRows();
    // The row count and the five lists must agree: a count that does not
    // read, or lists that hold more items than rows (or fewer kinds, or fewer
    // values of reading and date rows), are damage - never rows silently
    // dropped or left empty.
    qint64 declared = 0;
    // An absent element is let through as a count of zero. If a list then holds an item after all,
    // the length check further down refuses it.
    const TGmXmlNode &rowsNode = Find(c, u"Rows");
    // The range is tested while the count is still 64 bits wide, which is what makes the later
    // narrowing to 32 bits exact.
    if (!rowsNode.IsMissing() && (!TryParseXmlInteger(rowsNode.Text(), declared) || declared < 0 ||
                                  declared > std::numeric_limits<std::int32_t>::max()))
        throw EConvertError(BatchText(SBatchFileBadRows, {BatchFileImpl::ShownItem(rowsNode.GetAsString())}));
    const qsizetype rows = qsizetype(declared);
    // Stays zero until the columns are in place at their full length, so the batch does not claim
    // rows it cannot back.
    Rows = 0;
    qsizetype tagCount = 0, sideCount = 0, typeCount = 0, stampCount = 0, valueCount = 0;
    // Items are counted whatever the count; only the first `rows` are kept, so
    // a damaged count cannot demand memory that the file does not back.
    std::vector<QString> tags = ReadTextList(c, DataReadingTag, rows, tagCount);
    std::vector<QString> sideTags = ReadTextList(c, DataReadingSideTag, rows, sideCount);

    // The types have to be read before the values: the type of a row decides whether its value is
    // parsed as a number, as a date or not at all.
    std::vector<TReadingTypeSet> types = ReadList<TReadingTypeSet>(
        c, DataReadingType, rows, typeCount, [](qsizetype index, QStringView item) {
            qint64 bits = 0;
            if (!TryParseXmlInteger(item, bits))
                BadItem(int(index), DataReadingType, item);
            return TReadingTypeSet::FromBits(static_cast<std::uint16_t>(bits));
        },
        [](qsizetype index, std::string_view item, auto &parse) {
            qint64 bits = 0;
            if (TryParseXmlIntegerBytes(item, bits))
                return TReadingTypeSet::FromBits(static_cast<std::uint16_t>(bits));
            // What the byte parser refuses is not yet an error. The character parser gets the last
            // word and either reads the item or throws with the row number.
            return WidenedItem(index, item, parse);
        });

    std::vector<TDateTime> stamps = ReadList<TDateTime>(
        c, DataReadingTimeStamp, rows, stampCount, [](qsizetype index, QStringView item) {
            TDateTime t = 0;
            if (!TryParseBatchDateTime(item, t))
                BadItem(int(index), DataReadingTimeStamp, item);
            return t;
        },
        [stampReader = TFixedBatchDateReader()](qsizetype index, std::string_view item, auto &parse) mutable {
            TDateTime t = 0;
            int fixed = 0;
            // The quick reader's result is taken only if it succeeds and also reports a positive
            // length; other items go through the full date parser. One reader object serves the
            // whole list, hence the mutable lambda.
            if (stampReader.Read(item.data(), qsizetype(item.size()), t, fixed) && fixed > 0)
                return t;
            return WidenedItem(index, item, parse);
        });

    std::vector<double> values = ReadList<double>(
        c, DataValue, rows, valueCount, [&types](qsizetype index, QStringView item) {
            // The type list may be shorter than the value list. Such a row is treated as having no
            // type for now, and the check on typeCount below refuses the batch.
            const TReadingTypeSet t = index < qsizetype(types.size()) ? types[size_t(index)] : TReadingTypeSet();
            double v = 0;
            // The number comes first: a row marked as both reading and date is parsed as a number.
            if (t.Contains(rtReading)) {
                if (!TryParseReadingValue(item, v))
                    BadItem(int(index), DataValue, item);
            } else if (t.Contains(rtDateTime)) {
                // A date row keeps its moment in the same column of doubles as the measurements.
                if (!TryParseBatchDateTime(item, v))
                    BadItem(int(index), DataValue, item);
            }
            return v;
        },
        [&types, dateReader = TFixedBatchDateReader()](qsizetype index, std::string_view item, auto &parse) mutable {
            const TReadingTypeSet t = index < qsizetype(types.size()) ? types[size_t(index)] : TReadingTypeSet();
            double v = 0;
            if (t.Contains(rtReading)) {
                if (TryParseXmlFloatBytes(item, v))
                    return v;
            } else if (t.Contains(rtDateTime)) {
                int fixed = 0;
                if (dateReader.Read(item.data(), qsizetype(item.size()), v, fixed) && fixed > 0)
                    return v;
            } else {
                // A row that is neither reading nor date gets 0 whatever its text says, as in the
                // character parser, so the item need not be widened.
                return v;
            }
            return WidenedItem(index, item, parse);
        });

    // With 3 rows declared, a fourth item in one of these lists is an error. Tags, side tags and
    // time stamps may run short and are padded below; values may do so only where the row needs
    // none.
    const std::pair<const QString *, qsizetype> counts[] = {{&DataReadingTimeStamp, stampCount},
                                                            {&DataReadingTag, tagCount},
                                                            {&DataReadingSideTag, sideCount},
                                                            {&DataReadingType, typeCount},
                                                            {&DataValue, valueCount}};
    for (const auto &[list, count] : counts)
        if (count > rows)
            throw EConvertError(
                BatchText(SBatchFileListTooLong, {QString::number(rows), *list, QString::number(count)}));
    // Together with the check above this makes the type count exactly equal to the row count, so
    // the types need no padding.
    if (typeCount < rows)
        throw EConvertError(
            BatchText(SBatchFileListTooShort, {QString::number(rows), DataReadingType, QString::number(typeCount)}));

    // A reading or date row needs its value.
    for (size_t i = values.size(); i < types.size(); ++i)
        if (types[i].Contains(rtReading) || types[i].Contains(rtDateTime))
            BadItem(int(i), DataValue, QStringView());

    if (rows > 0) {
        const size_t n = size_t(rows);
        // Shorter lists are filled up to the row count: 3 rows with one tag get two empty tags.
        // Missing time stamps and unneeded values become 0.
        tags.resize(n);
        sideTags.resize(n);
        stamps.resize(n, 0.0);
        values.resize(n, 0.0);
        FReadingTag = std::move(tags);
        FReadingSideTag = std::move(sideTags);
        FReadingType = std::move(types);
        FTimeStamp = std::move(stamps);
        FValue = std::move(values);
        Rows = std::int32_t(rows);
    }

    Tags.ReadXml(c);
    // The rows have just been replaced, so statistics computed earlier no longer describe them.
    FStatisticsOutOfDate = true;
}

// Takes name and folder from the path, where ReadXml keeps those the batch already has. The swap
// comes last, so a file that fails to load leaves this batch unchanged.
void TBatchItem::LoadFromFile(const QString &fileName, const TGmXmlTimings &files)
{
    TGmXML doc(files);
    doc.LoadFromFile(fileName);
    // The first top-level node is read as the batch, whatever its name; only a document without
    // one is refused here.
    const TGmXmlNode *top = doc.Nodes().FirstNode();
    if (!top)
        throw EConvertError(BatchText(BatchStrings::SBatchFileNoElement, {fileName}));
    TBatchItem fresh;
    fresh.ReadXmlFields(*top);
    fresh.Name = BatchFileNameNoExt(fileName);
    fresh.Folder = BatchFileFolder(fileName);
    SwapWith(fresh);
}

// Both loading routes deliver their result through this method. A field added to the class has to
// be added here as well, or it would keep its old value after a load.
void TBatchItem::SwapWith(TBatchItem &o)
{
    using std::swap;
    swap(Name, o.Name);
    swap(Description, o.Description);
    swap(Folder, o.Folder);
    swap(Slot, o.Slot);
    swap(Rows, o.Rows);
    swap(Readings, o.Readings);
    swap(Tagged, o.Tagged);
    swap(CreationDate, o.CreationDate);
    swap(UpdateDate, o.UpdateDate);
    swap(ProbeSerialNumber, o.ProbeSerialNumber);
    swap(ProbeType, o.ProbeType);
    swap(ProbeSideType[0], o.ProbeSideType[0]);
    swap(ProbeSideType[1], o.ProbeSideType[1]);
    swap(MeasureType, o.MeasureType);
    swap(BatchType, o.BatchType);
    swap(HighLimit, o.HighLimit);
    swap(Nominal, o.Nominal);
    swap(LowLimit, o.LowLimit);
    swap(GaugeHighLimit, o.GaugeHighLimit);
    swap(GaugeLowLimit, o.GaugeLowLimit);
    swap(LowLimitApplied, o.LowLimitApplied);
    swap(NominalApplied, o.NominalApplied);
    swap(HighLimitApplied, o.HighLimitApplied);
    swap(Note, o.Note);
    swap(GaugeSerialNumber, o.GaugeSerialNumber);
    swap(BatchResolution, o.BatchResolution);
    swap(BatchUnits, o.BatchUnits);
    swap(BatchMiscUnits, o.BatchMiscUnits);
    swap(BatchMiscUnitsDesc, o.BatchMiscUnitsDesc);
    Tags.Swap(o.Tags);
    swap(GaugeOffset, o.GaugeOffset);
    swap(Offset, o.Offset);
    swap(GaugeTypeID, o.GaugeTypeID);
    swap(Picture, o.Picture);
    swap(TimeStampedReadings, o.TimeStampedReadings);
    swap(Sequence, o.Sequence);
    swap(Tag, o.Tag);
    swap(CalibrationMethod, o.CalibrationMethod);
    swap(CountedAverageCount, o.CountedAverageCount);
    swap(NoOffsetColumn, o.NoOffsetColumn);
    swap(FReadingTag, o.FReadingTag);
    swap(FReadingSideTag, o.FReadingSideTag);
    swap(FReadingType, o.FReadingType);
    swap(FTimeStamp, o.FTimeStamp);
    swap(FValue, o.FValue);
    // The statistics travel together with their out-of-date flag, so the flag still speaks of the
    // figures beside it.
    swap(FStat, o.FStat);
    swap(FStatisticsOutOfDate, o.FStatisticsOutOfDate);
}

void TBatchItem::ReadPictureXml(const TGmXmlNodeList &children)
{
    const QString stored = children.FindByName(QStringLiteral("VostGraphic"))->GetAsString();
    // Cleared before the text is looked at, so an empty text leaves the batch without a picture
    // and not with the previous one.
    Picture->Clear();
    if (stored.isEmpty())
        return;
    try {
        // Only EInvalidGraphic is absorbed; another exception passes on and ends the read of the
        // batch.
        Picture->LoadFromText(DecodeGraphicText(stored));
    } catch (const EInvalidGraphic &e) {
        // A damaged picture must not cost the readings: the batch reads
        // without it.
        qCWarning(lcCore) << "Damaged batch picture dropped:" << e.Message();
        // Cleared once more in case the failed load left part of a picture behind.
        Picture->Clear();
    }
}
