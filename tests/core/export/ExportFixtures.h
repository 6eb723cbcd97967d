#pragma once
// Batches for the export tests, and the readers that dump what another
// program makes of an exported file as JSON.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/export/UnitExportGrid.h"
#include "tests/common/TestExternalTools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

namespace ExportFixtures {

// A coating batch with `readings` reading rows (1.25, 2.25, ...) in microns,
// tags, a note and a name that need care in every format.
inline TBatchItem *AddBatch(TBatchList &list, const QString &name, int readings, int tags = 0)
{
    TBatchItem *b = list.Add();
    b->Name = name;
    b->Description = QStringLiteral("Deck µ ½");
    b->Folder = QStringLiteral("/storage/Data/Site A/");
    b->BatchType = btCoating;
    b->BatchUnits = buMicrons;
    b->BatchResolution = 1;
    b->Note = QStringLiteral("Note & <more> \"quoted\", comma");
    b->ProbeSerialNumber = QStringLiteral("P-17");
    b->CreationDate = EncodeDateTime(2026, 3, 14, 9, 26, 53, 0);
    b->UpdateDate = EncodeDateTime(2026, 3, 15, 0, 0, 0, 0);
    b->SetHighLimit(0.25);
    b->SetHighLimitApplied(true);
    b->SetLowLimit(0.0101);
    b->SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        b->SetReadingType(i, TReadingTypeSet{rtReading});
        b->SetReading(i, (1.25 + i) / 1000.0); // stored in mm
        b->SetReadingTag(i, QStringLiteral("t%1").arg(i));
    }
    for (int t = 0; t < tags; ++t)
        b->Tags.Add(QStringLiteral("Tag %1").arg(t), QStringLiteral("Value \"%1\"").arg(t));
    b->Readings = b->CountedReadings();
    return b;
}

// One reader's view of a sheet: name, cells (row, column, "n" or "s",
// value) and widths.
struct TSheetDump
{
    QString Name;
    QJsonArray Cells;
    QJsonObject Extra;
};

inline std::vector<TSheetDump> Dump(const QStringList &modules, const QString &script, const QString &file)
{
    const TestExternalTools::TToolResult r = TestExternalTools::RunPython(modules, script, {file});
    EXPECT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
    std::vector<TSheetDump> out;
    QJsonParseError error;
    const QJsonArray sheets = QJsonDocument::fromJson(r.Out, &error).array();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Describe().toStdString();
    for (const auto &s : sheets) {
        const QJsonObject o = s.toObject();
        out.push_back({o.value("name").toString(), o.value("cells").toArray(), o});
    }
    return out;
}

// xlrd's view of a workbook; cells also carry their font's bold flag.
inline const char *XlrdScript =
    "import sys, json, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=sys.stderr)\n"
    "out = []\n"
    "for sh in b.sheets():\n"
    "    cells = []\n"
    "    for r in range(sh.nrows):\n"
    "        for c in range(sh.ncols):\n"
    "            cell = sh.cell(r, c)\n"
    "            if cell.ctype == xlrd.XL_CELL_EMPTY: continue\n"
    "            bold = b.font_list[b.xf_list[cell.xf_index].font_index].bold\n"
    "            cells.append([r, c, 'n' if cell.ctype == xlrd.XL_CELL_NUMBER else 's', cell.value, bold])\n"
    "    widths = {str(c): sh.colinfo_map[c].width for c in sh.colinfo_map}\n"
    "    out.append({'name': sh.name, 'cells': cells, 'widths': widths})\n"
    "print(json.dumps(out))\n";

// Python's XML parser on the XML spreadsheet.
inline const char *XmlScript =
    "import sys, json, xml.etree.ElementTree as ET\n"
    "S = '{urn:schemas-microsoft-com:office:spreadsheet}'\n"
    "root = ET.parse(sys.argv[1]).getroot()\n"
    "assert root.tag == S + 'Workbook'\n"
    "out = []\n"
    "for ws in root.findall(S + 'Worksheet'):\n"
    "    cells = []\n"
    "    table = ws.find(S + 'Table')\n"
    "    for row in table.findall(S + 'Row'):\n"
    "        r = int(row.get(S + 'Index')) - 1\n"
    "        for cell in row.findall(S + 'Cell'):\n"
    "            c = int(cell.get(S + 'Index')) - 1\n"
    "            d = cell.find(S + 'Data')\n"
    "            t = d.get(S + 'Type')\n"
    "            cells.append([r, c, 'n' if t == 'Number' else 's', float(d.text) if t == 'Number' else (d.text or '')])\n"
    "    cols = [[int(col.get(S + 'Index')), float(col.get(S + 'Width'))] for col in table.findall(S + 'Column')]\n"
    "    out.append({'name': ws.get(S + 'Name'), 'cells': cells, 'cols': cols})\n"
    "print(json.dumps(out))\n";

// Python's csv module on the comma text (Windows-1252).
inline const char *CsvScript =
    "import sys, json, csv\n"
    "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
    "    rows = list(csv.reader(f))\n"
    "cells = [[r, c, 's', v] for r, row in enumerate(rows) for c, v in enumerate(row)]\n"
    "print(json.dumps([{'name': '', 'cells': cells, 'rows': len(rows), 'widths': sorted(set(len(x) for x in rows))}]))\n";

// The grid as the same JSON cells: texts as texts, numbers as numbers.
// withEmptyTexts: include cells holding an empty text (readers of the
// workbook and XML keep them; empty grid cells are never written).
inline QJsonArray GridCells(const TGridArray &grid, bool numbersAsText = false)
{
    QJsonArray out;
    for (int c = 0; c < grid.ColumnCount(); ++c)
        for (int r = 0; r < grid.RowCount(); ++r) {
            const TGridCell &cell = grid.Cell(r, c);
            if (IsEmptyCell(cell))
                continue;
            if (!numbersAsText && std::holds_alternative<double>(cell))
                out.append(QJsonArray{r, c, "n", std::get<double>(cell)});
            else if (!numbersAsText && std::holds_alternative<std::int64_t>(cell))
                out.append(QJsonArray{r, c, "n", double(std::get<std::int64_t>(cell))});
            else
                out.append(QJsonArray{r, c, "s", GridCellText(cell)});
        }
    return out;
}

// Cells of a reader sorted by column, then row (as the grid is walked),
// without any extra fields after the value.
inline QJsonArray Normalised(const QJsonArray &cells, bool dropEmptyTexts = false)
{
    std::vector<QJsonArray> v;
    for (const auto &c : cells) {
        QJsonArray a = c.toArray();
        while (a.size() > 4)
            a.removeLast();
        if (dropEmptyTexts && a[2].toString() == "s" && a[3].toString().isEmpty())
            continue;
        v.push_back(a);
    }
    std::sort(v.begin(), v.end(), [](const QJsonArray &a, const QJsonArray &b) {
        return std::pair(a[1].toInt(), a[0].toInt()) < std::pair(b[1].toInt(), b[0].toInt());
    });
    QJsonArray out;
    for (const auto &a : v)
        out.append(a);
    return out;
}

// Compares cell by cell so that a failure names the cell.
inline void ExpectSameCells(const QJsonArray &expected, const QJsonArray &actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].toArray(), actual[i].toArray())
            << QJsonDocument(expected[i].toArray()).toJson(QJsonDocument::Compact).toStdString() << " vs "
            << QJsonDocument(actual[i].toArray()).toJson(QJsonDocument::Compact).toStdString();
}

// Keeps the default locale for the test and restores it.
class TLocaleGuard
{
public:
    explicit TLocaleGuard(const QLocale &l) : FSaved(QLocale()) { QLocale::setDefault(l); }
    ~TLocaleGuard() { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

} // namespace ExportFixtures
