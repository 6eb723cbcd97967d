#include "core/export/UnitExportGrid.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace ExportGridImpl {

QString Label(const TResStringRec &res)
{
    return LoadResStringCached(res);
}

// A value as shown (FormatReading etc.) turned back into a real.
double ShownValue(const QString &text)
{
    QString t = text;
    const QString point = QLocale().decimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        t.replace(point, QLatin1String("."));
    return StrToFloatDefDot(t, 0);
}

QString YesNo(bool v)
{
    return Label(v ? ExportStrings::SYes : ExportStrings::SNo);
}

// Folder relative to the parent of the export's base folder, so that it
// starts with the base folder's own name.
QString RelativeFolder(const QString &baseFolder, const QString &folder)
{
    if (baseFolder.isEmpty())
        return folder;
    QString base = QDir::cleanPath(baseFolder);
    const QString parent = QFileInfo(base).path();
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    if (f.startsWith(prefix))
        return f.mid(prefix.size());
    return f;
}

} // namespace ExportGridImpl

using namespace ExportGridImpl;

void TGridArray::EnsureSize(int rows, int columns)
{
    if (columns > FColumns) {
        FColumns = columns;
        for (auto &row : FRows)
            row.resize(size_t(FColumns));
    }
    if (rows > RowCount())
        FRows.resize(size_t(rows), std::vector<TGridCell>(size_t(FColumns)));
}

void TGridArray::Clear()
{
    FRows.clear();
    FColumns = 0;
}

QString LocaleDateTimeText(TDateTime value)
{
    const QDateTime dt = DateTimeToQDateTime(value);
    if (!dt.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0)) {
        // The long time format without its time-zone part.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + locale.toString(dt.time(), format.trimmed());
    }
    return text;
}

QString LocaleNumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString GridCellText(const TGridCell &cell)
{
    if (const auto *s = std::get_if<QString>(&cell))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(&cell))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&cell))
        return LocaleNumberText(*d);
    if (const auto *t = std::get_if<TGridDateTime>(&cell))
        return LocaleDateTimeText(t->Value);
    return {};
}

void TBatchItem::FillExportGrid(const QString &baseFolder, int &columnOffset, int tagRows, TGridArray &grid,
                                int &rowCount) const
{
    using namespace ExportStrings;
    const int height = ExportHeaderRows + tagRows + Rows;
    grid.EnsureSize(height, columnOffset + ExportBlockColumns);
    const int c = columnOffset;
    auto put = [&](int row, int column, TGridCell value) { grid.Cell(row, c + column) = std::move(value); };

    const TResStringRec *labels[ExportHeaderRows] = {
        &SBatchID, &SBatchType, &SFilePath, &SReadings, &SCreationDate, &SUpdateDate, &SProbeSerialNumber,
        &SProbeType, &SProbeSideTypes, &SMeasureType, &SCalibrationMethod, &SOffset, &SHighLimitApplied,
        &SHighLimit, &SNominalApplied, &SNominal, &SLowLimitApplied, &SLowLimit, &SNote, &SUnit, &SMean,
        &SStdDev, &SCoefficientOfVariation, &SMax, &SMin, &SRange};
    for (int r = 0; r < ExportHeaderRows; ++r)
        put(r, 0, Label(*labels[r]));

    put(0, 1, GetTitle());
    put(1, 1, BatchTypeName(BatchType));
    put(2, 1, RelativeFolder(baseFolder, Folder));
    put(3, 1, std::int64_t(Readings));
    put(4, 1, LocaleDateTimeText(CreationDate));
    put(5, 1, LocaleDateTimeText(UpdateDate));
    put(6, 1, ProbeSerialNumber);
    put(7, 1, ProbeType);
    put(8, 1, GetProbeSubTypes());
    put(9, 1, MeasureTypeCaption(MeasureType, CountedAverageCount));
    put(10, 1, CalibrationMethodName(CalibrationMethod));
    put(11, 1, ShownValue(FormatReading(Offset)));
    put(12, 1, YesNo(HighLimitApplied));
    put(13, 1, ShownValue(FormatReading(HighLimit)));
    put(14, 1, YesNo(NominalApplied));
    put(15, 1, ShownValue(FormatReading(Nominal)));
    put(16, 1, YesNo(LowLimitApplied));
    put(17, 1, ShownValue(FormatReading(LowLimit)));
    put(18, 1, Note);
    put(19, 1, GetUnitsCaption());
    put(20, 1, ShownValue(FormatReading(GetMean())));
    put(21, 1, ShownValue(FormatSpread(GetStdDev())));
    put(22, 1, ShownValue(FormatFixed(GetCoefficientOfVariation(), 1)));
    put(23, 1, ShownValue(FormatReading(GetMax())));
    put(24, 1, ShownValue(FormatReading(GetMin())));
    put(25, 1, RoundToResolution(ToDisplayUnitsDelta(GetMax())) - RoundToResolution(ToDisplayUnitsDelta(GetMin())));

    for (int t = 0; t < Tags.Count(); ++t) {
        put(ExportHeaderRows + t, 0, Tags.GetItem(t)->Tag);
        put(ExportHeaderRows + t, 1, Tags.GetItem(t)->Value);
    }

    const int first = ExportHeaderRows + tagRows;
    std::int64_t number = 0;
    for (int p = 0; p < Rows; ++p) {
        const int r = first + p;
        const TReadingTypeSet type = GetReadingType(p);
        if (type.Contains(rtReading)) {
            if (type.Contains(rtOverRange))
                put(r, 1, QStringLiteral(">>"));
            else if (type.Contains(rtUnderRange))
                put(r, 1, QStringLiteral("<<"));
            else
                put(r, 1, ShownValue(FormatReading(GetReading(p))));
            if (type.IsCounted()) {
                ++number;
                if (TimeStampedReadings)
                    put(r, 0, LocaleDateTimeText(GetTimeStamp(p)));
                else
                    put(r, 0, number);
            }
            put(r, 2, GetReadingSideTag(p));
            put(r, 3, GetReadingTypeLetters(p));
            put(r, 4, GetReadingTag(p));
        } else if (type.Contains(rtDateTime)) {
            put(r, 1, LocaleDateTimeText(GetTimeStamp(p)));
            put(r, 2, QString());
            put(r, 3, QString());
            put(r, 4, GetReadingTag(p));
        }
    }
    columnOffset += ExportBlockColumns;
    rowCount = std::max(rowCount, height);
}

void TBatchList::BuildExportGrid(const QString &baseFolder, int &columns, TGridArray &grid, int &rows) const
{
    int tagRows = 0;
    for (int i = 0; i < Count(); ++i)
        tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
    columns = 0;
    rows = 0;
    grid.Clear();
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->FillExportGrid(baseFolder, columns, tagRows, grid, rows);
}
