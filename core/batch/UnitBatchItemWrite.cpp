// Writing the "Batch" element of the batch files and the single-batch file
// (".tsb"): straight to the file's bytes, the lists of up to millions of rows
// included.
#include "core/xml/GmXmlWriter.h"
#include "core/batch/UnitBatchFileText.h"
#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitNumberText.h"
#include "core/pictures/UnitVostGraphic.h"
#include <algorithm>
#include <charconv>

namespace BatchItemWriteImpl {

void AddDate(TGmXmlWriter &writer, std::string_view name, TDateTime value)
{
    // Digits and separators only: nothing to escape.
    writer.BeginText(name);
    char *out = writer.Room(BatchDateTimeRoom);
    writer.Commit(out + BatchDateTimeChars(value, out));
    writer.EndText();
}

// The longest item of the date, kind and value lists, with its quotes and
// the ", " before it.
constexpr std::size_t ListItemRoom = std::max<std::size_t>(BatchDateTimeRoom, 40) + 4;

// A row list of items that never need an escape: every item quoted, ", "
// between items; put(row, out) writes the item and returns its end.
template <typename Put>
void AddPlainList(TGmXmlWriter &writer, std::string_view name, std::size_t rows, Put put)
{
    writer.BeginText(name);
    for (std::size_t i = 0; i < rows; ++i) {
        char *out = writer.Room(ListItemRoom);
        if (i > 0) {
            *out++ = ',';
            *out++ = ' ';
        }
        *out++ = '"';
        out = put(i, out);
        *out++ = '"';
        writer.Commit(out);
    }
    writer.EndText();
}

void AddTextList(TGmXmlWriter &writer, std::string_view name, const std::vector<QString> &texts, std::size_t rows)
{
    writer.BeginText(name);
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0)
            writer.AppendPlain(", ");
        writer.AppendQuoted(texts[i]);
    }
    writer.EndText();
}

} // namespace BatchItemWriteImpl

qsizetype TBatchItem::FileSizeGuess(qsizetype batches, qsizetype rows)
{
    // A header of about 1.5 KB per batch; a row of a time stamp, two short
    // tags, a kind and a value takes 50 to 60 bytes.
    return 256 + batches * 2048 + rows * 64;
}

void TBatchItem::WriteXml(TGmXmlWriter &w, bool withPicture) const
{
    using namespace BatchItemWriteImpl;
    // The rows that exist: a Rows field set without allocating rows must not
    // give a file whose lists cannot back its row count.
    const std::size_t n = std::min(std::size_t(std::max(Rows, 0)), FValue.size());
    w.OpenElement("Batch");
    w.AddString("Description", Description);
    w.AddInteger("Slot", Slot);
    w.AddInteger("Rows", qint64(n));
    w.AddInteger("Readings", Readings);
    w.AddBoolean("Tagged", Tagged);
    AddDate(w, "CreationDate", CreationDate);
    AddDate(w, "UpdateDate", UpdateDate);
    w.AddString("ProbeSerialNumber", ProbeSerialNumber);
    w.AddString("ProbeType", ProbeType);
    w.AddInteger("MeasureType", MeasureType);
    w.AddInteger("BatchType", BatchType);
    w.AddFloat("HighLimit", HighLimit);
    w.AddFloat("Nominal", Nominal);
    w.AddFloat("LowLimit", LowLimit);
    w.AddFloat("GaugeHighLimit", GaugeHighLimit);
    w.AddFloat("GaugeLowLimit", GaugeLowLimit);
    w.AddBoolean("HighLimitApplied", HighLimitApplied);
    w.AddBoolean("NominalApplied", NominalApplied);
    w.AddBoolean("LowLimitApplied", LowLimitApplied);
    w.AddString("Note", Note);
    w.AddString("GaugeSerialNumber", GaugeSerialNumber);
    w.AddInteger("BatchUnits", BatchUnits);
    w.AddInteger("BatchResolution", BatchResolution);
    w.AddString("BatchMiscUnits", BatchMiscUnits);
    w.AddString("BatchMiscUnitsDesc", BatchMiscUnitsDesc);
    w.AddInteger("CalibrationMethod", CalibrationMethod);
    w.AddFloat("GaugeOffset", GaugeOffset);
    w.AddFloat("Offset", Offset);
    w.AddString("GaugeTypeID", GaugeTypeID);
    w.AddInteger("CountedAverageCount", CountedAverageCount);
    w.AddBoolean("TimeStampedReadings", TimeStampedReadings);
    w.AddString("Sequence", Sequence);
    w.AddString("Tag", Tag);
    w.AddBoolean("NoOffsetColumn", NoOffsetColumn);
    if (withPicture)
        WritePictureXml(w);
    w.AddString("ProbeSide0Type", ProbeSideType[0]);
    w.AddString("ProbeSide1Type", ProbeSideType[1]);

    AddPlainList(w, "DataReadingTimeStamp", n,
                 [this](std::size_t i, char *out) { return out + BatchDateTimeChars(FTimeStamp[i], out); });
    AddTextList(w, "DataReadingTag", FReadingTag, n);
    AddTextList(w, "DataReadingSideTag", FReadingSideTag, n);
    AddPlainList(w, "DataReadingType", n, [this](std::size_t i, char *out) {
        return std::to_chars(out, out + 8, int(FReadingType[i].Bits())).ptr;
    });
    AddPlainList(w, "DataValue", n, [this](std::size_t i, char *out) {
        const TReadingTypeSet t = FReadingType[i];
        if (t.Contains(rtReading))
            return out + FloatXmlChars(FValue[i], out);
        if (t.Contains(rtDateTime))
            return out + BatchDateTimeChars(FValue[i], out);
        return out;
    });

    Tags.WriteXml(w);
    w.CloseElement();
}

void TBatchItem::SaveToFile(const QString &fileName, const TGmXmlTimings &files) const
{
    TGmXmlWriter writer("ISO-8859-1", files);
    writer.Reserve(FileSizeGuess(1, std::max(Rows, 0)));
    WriteXml(writer, true);
    writer.SaveToFile(fileName);
}

void TBatchItem::WritePictureXml(TGmXmlWriter &writer) const
{
    writer.AddString("VostGraphic", EncodeGraphicText(Picture->SaveToText()));
}
