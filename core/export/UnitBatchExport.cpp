// The three exports of a batch list: BIFF4W workbook, Excel 2003 XML
// spreadsheet and comma text, all from the export grid.
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/export/UnitExcelList.h"
#include "core/export/UnitExcelTemplate.h"
#include "core/export/UnitExportGrid.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"

#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <map>

namespace BatchExportImpl {

const int BlockWidthsChars[ExportBlockColumns] = {30, 40, 7, 7, 20};
const int BlockWidthsPoints[ExportBlockColumns] = {157, 210, 37, 37, 105};

void CheckColumns(int columns)
{
    if (columns > BiffMaxColumns)
        throw Exception(LoadResStringCached(ExportStrings::SColumnsExceeded));
}

void CheckRows(int rows)
{
    if (rows > BiffMaxRows)
        throw Exception(BatchText(ExportStrings::SRowsExceeded, {QString::number(BiffMaxRows)}));
}

// Sheet names of one sheet per batch: the title, or "title (n)" with the
// batch's place among the batches of that title when several share it.
QStringList SheetNames(const TBatchList &list)
{
    std::map<QString, int> total;
    for (int i = 0; i < list.Count(); ++i)
        ++total[list.GetItem(i)->GetTitle()];
    std::map<QString, int> seen;
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) {
        const QString title = list.GetItem(i)->GetTitle();
        const int place = ++seen[title];
        names << (total[title] > 1 ? BatchText(ExportStrings::SSheetNameNumbered,
                                               {title, QString::number(place)})
                                   : title);
    }
    return names;
}

// Cell records of a grid, column by column, for one sheet.
std::vector<std::unique_ptr<TExcelItem>> CellRecords(const TGridArray &grid)
{
    std::vector<std::unique_ptr<TExcelItem>> out;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const bool first = c % ExportBlockColumns == 0;
        for (int r = 0; r < grid.RowCount(); ++r) {
            const TGridCell &cell = grid.Cell(r, c);
            if (IsEmptyCell(cell))
                continue;
            if (const auto *i = std::get_if<std::int64_t>(&cell))
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Number,
                                                           TExcelList::NumberData(r, c, first, double(*i))));
            else if (const auto *d = std::get_if<double>(&cell))
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Number,
                                                           TExcelList::NumberData(r, c, first, *d)));
            else
                out.push_back(std::make_unique<TExcelItem>(nullptr, BiffRecords::Label,
                                                           TExcelList::LabelData(r, c, first, GridCellText(cell))));
        }
    }
    return out;
}

void PutCells(TExcelList &book, int sheet, const TGridArray &grid)
{
    const int last = book.LastCellRecord(sheet);
    if (last >= 0)
        book.InsertRecords(last + 1, CellRecords(grid));
}

void WriteAtomically(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(fileName, file.errorString());
}

// Text for XML content and attributes. Line breaks are kept as character
// references; other control characters cannot stand in XML 1.0 and go.
QString XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += ch; break;
        default:
            if (ch.unicode() >= 0x20 && ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF)
                out += ch;
        }
    }
    return out;
}

QString XmlNumber(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString XmlDateTime(TDateTime v)
{
    const QDateTime dt = DateTimeToQDateTime(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString();
}

void XmlLine(QString &out, const QString &line)
{
    out += line;
    out += QLatin1String("\r\n");
}

void XmlWorksheet(QString &out, const QString &name, const TGridArray &grid, int blocks)
{
    XmlLine(out, QStringLiteral(" <Worksheet ss:Name=\"%1\">").arg(XmlText(name)));
    XmlLine(out, QStringLiteral("  <Table>"));
    for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < ExportBlockColumns; ++k)
            XmlLine(out, QStringLiteral("   <Column ss:Index=\"%1\" ss:AutoFitWidth=\"0\" ss:Width=\"%2.00\"/>")
                             .arg(b * ExportBlockColumns + k + 1)
                             .arg(BlockWidthsPoints[k]));
    for (int r = 0; r < grid.RowCount(); ++r) {
        out += QLatin1String("   <Row ss:Index=\"");
        out += QString::number(r + 1);
        out += QLatin1String("\">\r\n");
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            const TGridCell &cell = grid.Cell(r, c);
            if (IsEmptyCell(cell))
                continue;
            out += QLatin1String("    <Cell ss:Index=\"");
            out += QString::number(c + 1);
            out += QLatin1String("\">\r\n     <Data ss:Type=\"");
            if (const auto *i = std::get_if<std::int64_t>(&cell)) {
                out += QLatin1String("Number\">");
                out += QString::number(*i);
            } else if (const auto *d = std::get_if<double>(&cell)) {
                out += QLatin1String("Number\">");
                out += XmlNumber(*d);
            } else if (const auto *t = std::get_if<TGridDateTime>(&cell)) {
                out += QLatin1String("DateTime\">");
                out += XmlDateTime(t->Value);
            } else {
                out += QLatin1String("String\">");
                out += XmlText(GridCellText(cell));
            }
            out += QLatin1String("</Data>\r\n    </Cell>\r\n");
        }
        out += QLatin1String("   </Row>\r\n");
    }
    XmlLine(out, QStringLiteral("  </Table>"));
    XmlLine(out, QStringLiteral(" </Worksheet>"));
}

QString CsvCell(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace BatchExportImpl

using namespace BatchExportImpl;

void TBatchList::ExportToExcel(const QString &baseFolder, const QString &fileName, bool oneSheet) const
{
    TExcelList book;
    book.LoadFromBytes(WorkbookTemplate());
    if (oneSheet) {
        // The limits are checked before the grid is built.
        int tagRows = 0;
        int readingRows = 0;
        for (int i = 0; i < Count(); ++i) {
            tagRows = std::max(tagRows, GetItem(i)->Tags.Count());
            readingRows = std::max(readingRows, GetItem(i)->Rows);
        }
        CheckColumns(Count() * ExportBlockColumns);
        if (Count() > 0)
            CheckRows(ExportHeaderRows + tagRows + readingRows);
        TGridArray grid;
        int columns = 0;
        int rows = 0;
        BuildExportGrid(baseFolder, columns, grid, rows);
        for (int b = 0; b * ExportBlockColumns < columns; ++b)
            for (int k = 0; k < ExportBlockColumns; ++k)
                book.SetColumnWidth(0, b * ExportBlockColumns + k, BlockWidthsChars[k]);
        PutCells(book, 0, grid);
    } else {
        for (int i = 0; i < Count(); ++i)
            CheckRows(ExportHeaderRows + GetItem(i)->Tags.Count() + GetItem(i)->Rows);
        for (int i = 1; i < Count(); ++i)
            book.CloneSheet(0);
        const QStringList names = SheetNames(*this);
        for (int s = 0; s < Count(); ++s)
            book.SetSheetName(s, names[s]);
        for (int s = 0; s < Count(); ++s)
            for (int k = 0; k < ExportBlockColumns; ++k)
                book.SetColumnWidth(s, k, BlockWidthsChars[k]);
        // Cells from the last sheet back: finding a sheet's records then
        // walks only sheets that hold no cells yet.
        for (int s = Count() - 1; s >= 0; --s) {
            TGridArray grid;
            int column = 0;
            int rows = 0;
            const TBatchItem *batch = GetItem(s);
            batch->FillExportGrid(baseFolder, column, batch->Tags.Count(), grid, rows);
            PutCells(book, s, grid);
        }
    }
    book.SaveToFile(fileName);
}

void TBatchList::ExportToExcelXml(const QString &baseFolder, const QString &fileName, bool oneSheet) const
{
    QString out;
    XmlLine(out, QStringLiteral("<?xml version=\"1.0\"?>"));
    XmlLine(out, QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    XmlLine(out, QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    XmlLine(out, QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    XmlLine(out, QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    XmlLine(out, QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
    XmlLine(out, QStringLiteral(" <ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"/>"));
    if (oneSheet) {
        CheckColumns(Count() * ExportBlockColumns);
        TGridArray grid;
        int columns = 0;
        int rows = 0;
        BuildExportGrid(baseFolder, columns, grid, rows);
        XmlWorksheet(out, QStringLiteral("Sheet1"), grid, columns / ExportBlockColumns);
    } else {
        const QStringList names = SheetNames(*this);
        for (int s = 0; s < Count(); ++s) {
            TGridArray grid;
            int column = 0;
            int rows = 0;
            const TBatchItem *batch = GetItem(s);
            batch->FillExportGrid(baseFolder, column, batch->Tags.Count(), grid, rows);
            XmlWorksheet(out, names[s], grid, 1);
        }
    }
    XmlLine(out, QStringLiteral("</Workbook>"));
    WriteAtomically(fileName, out.toUtf8());
}

void TBatchList::ExportToCsv(const QString &baseFolder, const QString &fileName) const
{
    TGridArray grid;
    int columns = 0;
    int rows = 0;
    BuildExportGrid(baseFolder, columns, grid, rows);
    QString out;
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            out += CsvCell(GridCellText(grid.Cell(r, c)));
        }
        out += QLatin1String("\r\n");
    }
    WriteAtomically(fileName, ToWin1252(out));
}
