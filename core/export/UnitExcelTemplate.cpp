#include "core/export/UnitExcelTemplate.h"

#include "platform/UnitCodePage.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <initializer_list>

// The template, in stream order (record ids hexadecimal, data little-endian):
//
//   workbook globals
//     0409 BOF            version 0x0400, workbook globals (0x0100), build 0x2775
//     005C WRITEACCESS    "Vostrel" padded with blanks to 15, then blanks to 112 bytes
//     0042 CODEPAGE       1252
//     008E BUNDLESOFFSET  stream offset of the first BUNDLEHEADER (372)
//     0038, 003D          the workbook window (00 00 00 01; WINDOW1)
//     0038, 003D, 023E, 001D   the window set of sheet 1
//     calculation settings: CALCMODE 1, CALCCOUNT 100, REFMODE 1,
//       ITERATION 0, DELTA 0.001
//     workbook options 005F 0046 0047 0049 0048 004A 004B 004C 0039 004E
//       004F 008A 00A8 008B (two bytes each)
//     BACKUP, WINDOWPROTECT, PROTECT, PASSWORD: all 0
//     0085                sheet name "Sheet1"
//     008F BUNDLEHEADER   size of the sheet's records up to its EOF, "Sheet1"
//   worksheet "Sheet1"
//     0409 BOF            worksheet (0x0010)
//     020B INDEX          kept as Excel 4.0 writes it; readers ignore it
//     sheet settings, six Arial 10 point fonts (index 4 is never used, so
//       they are 0, 1, 2, 3, 5 regular and 6 bold), header, footer, margins,
//       page set-up (A4, 100 %, 600 dpi), 34 UK-locale number formats,
//       23 XF records (21: font 5 regular, 22: font 6 bold), 6 built-in
//       styles, DEFCOLWIDTH 8, DIMENSIONS (never changed by the writer), the
//       sheet's window records, GCW (every column the standard width), EOF
//   0A00 EOF              the workbook's end
//
// 144 records; the export clones the worksheet, renames sheets, inserts
// COLINFO, LABEL and NUMBER records, and rewrites the sizes and offsets.

namespace ExcelTemplateImpl {

class TBuilder
{
public:
    QByteArray Bytes;

    void Record(std::uint16_t id, const QByteArray &data)
    {
        Put16(Bytes, id);
        Put16(Bytes, std::uint16_t(data.size()));
        Bytes.append(data);
    }
    void Record(std::uint16_t id, std::initializer_list<int> bytes)
    {
        QByteArray data;
        for (int b : bytes)
            data.append(char(b));
        Record(id, data);
    }
    void Word(std::uint16_t id, std::uint16_t value)
    {
        QByteArray data;
        Put16(data, value);
        Record(id, data);
    }
    void Double(std::uint16_t id, double value)
    {
        QByteArray data(8, '\0');
        std::memcpy(data.data(), &value, 8);
        Record(id, data);
    }

    static void Put16(QByteArray &out, std::uint16_t v)
    {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
};

QByteArray Font(bool bold)
{
    QByteArray d;
    TBuilder::Put16(d, 200);          // height in twentieths of a point
    TBuilder::Put16(d, bold ? 1 : 0); // option flags: bit 0 bold
    TBuilder::Put16(d, 0x7FFF);       // automatic colour
    d.append(char(5));
    d.append("Arial");
    return d;
}

QByteArray Format(const QString &text)
{
    const QByteArray bytes = ToWin1252(text);
    QByteArray d(2, '\0');
    d.append(char(bytes.size()));
    d.append(bytes);
    return d;
}

void Globals(TBuilder &b, bool windowSetOnly)
{
    if (!windowSetOnly) {
        b.Record(0x0038, {0x00, 0x00, 0x00, 0x01});
        b.Record(0x003D, {0x00, 0x00, 0x2D, 0x00, 0x5B, 0x4A, 0xEE, 0x2F, 0x00, 0x00});
        b.Record(0x0038, {0x01, 0x00, 0x10, 0x00});
    }
    b.Record(0x003D, {0x00, 0x00, 0x2D, 0x00, 0x5B, 0x4A, 0xEE, 0x2F, 0x04, 0x00});
    b.Record(0x023E, {0xB6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    b.Record(0x001D, {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
}

void Calculation(TBuilder &b)
{
    b.Word(0x000D, 1);   // CALCMODE automatic
    b.Word(0x000C, 100); // CALCCOUNT
    b.Word(0x000F, 1);   // REFMODE A1
    b.Word(0x0011, 0);   // ITERATION off
    b.Double(0x0010, 0.001); // DELTA
}

} // namespace ExcelTemplateImpl

QByteArray WorkbookTemplate()
{
    using namespace ExcelTemplateImpl;
    TBuilder g; // globals up to the sheet's BUNDLEHEADER
    g.Record(0x0409, {0x00, 0x04, 0x00, 0x01, 0x75, 0x27});
    {
        QByteArray w(112, ' ');
        w[0] = char(15);
        std::memcpy(w.data() + 1, "Vostrel", 7);
        g.Record(0x005C, w);
    }
    g.Word(0x0042, 1252);
    g.Record(0x008E, {0, 0, 0, 0}); // set below
    Globals(g, false);
    Calculation(g);
    const std::pair<std::uint16_t, std::uint16_t> options[] = {
        {0x005F, 1}, {0x0046, 1}, {0x0047, 1}, {0x0049, 0}, {0x0048, 1}, {0x004A, 1}, {0x004B, 4},
        {0x004C, 47}, {0x0039, 1}, {0x004E, 2}, {0x004F, 1}, {0x008A, 1}, {0x00A8, 1}, {0x008B, 0}};
    for (const auto &[id, value] : options)
        g.Word(id, value);
    g.Word(0x0040, 0); // BACKUP
    g.Word(0x0019, 0); // WINDOWPROTECT
    g.Word(0x0012, 0); // PROTECT
    g.Word(0x0013, 0); // PASSWORD
    {
        QByteArray name;
        name.append(char(6));
        name.append("Sheet1");
        g.Record(0x0085, name);
    }

    TBuilder s; // the worksheet, BOF to EOF
    s.Record(0x0409, {0x00, 0x04, 0x10, 0x00, 0x75, 0x27});
    s.Record(0x020B, {0x7F, 0x04, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x85, 0x04, 0x00, 0x00, 0x39, 0x06, 0x00, 0x00});
    s.Word(0x0042, 1252);
    Calculation(s);
    s.Word(0x005F, 1);    // SAVERECALC
    s.Word(0x000E, 1);    // PRECISION as displayed: off (full precision)
    s.Word(0x0022, 0);    // 1904 dates off
    s.Word(0x002A, 0);    // PRINTHEADERS
    s.Word(0x002B, 0);    // PRINTGRIDLINES
    s.Word(0x0082, 1);    // GRIDSET
    s.Record(0x0080, {0, 0, 0, 0, 0, 0, 0, 0}); // GUTS
    s.Record(0x0225, {0x00, 0x00, 0xFF, 0x00}); // DEFAULTROWHEIGHT
    s.Record(0x008C, {0x01, 0x00, 0x2C, 0x00}); // COUNTRY 1, 44
    s.Word(0x008D, 0);    // HIDEOBJ
    s.Word(0x0081, 0x04C1); // WSBOOL
    for (int i = 0; i < 6; ++i)
        s.Record(0x0231, Font(i == 5));
    s.Record(0x0014, QByteArray()); // HEADER
    s.Record(0x0015, QByteArray()); // FOOTER
    s.Word(0x0083, 0);              // HCENTER
    s.Word(0x0084, 0);              // VCENTER
    s.Double(0x0026, 0.75);         // margins in inches: left, right, top, bottom
    s.Double(0x0027, 0.75);
    s.Double(0x0028, 1.0);
    s.Double(0x0029, 1.0);
    s.Record(0x004D, {0x00, 0x00, 0x01, 0x00, 0x09, 0x00, 0x64, 0x00, 0x58, 0x02, 0x58, 0x02});
    {
        QByteArray setup;
        for (std::uint16_t v : {9, 100, 1, 1, 1, 2, 600, 600}) // A4, 100 %, portrait, 600 dpi
            TBuilder::Put16(setup, v);
        const double margins[2] = {0.5, 0.5};
        setup.append(reinterpret_cast<const char *>(margins), 16);
        TBuilder::Put16(setup, 1); // copies
        s.Record(0x00A1, setup);
    }
    s.Word(0x0040, 0); // BACKUP
    s.Word(0x0056, 27); // BUILTINFMTCOUNT
    const QString pound = QStringLiteral("\"\u00A3\"");
    const QString formats[] = {
        QStringLiteral("General"), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0"),
        QStringLiteral("#,##0.00"), QStringLiteral("#,##0;\\-#,##0"), QStringLiteral("#,##0;[Red]\\-#,##0"),
        QStringLiteral("#,##0.00;\\-#,##0.00"), QStringLiteral("#,##0.00;[Red]\\-#,##0.00"),
        pound + "#,##0;\\-" + pound + "#,##0", pound + "#,##0;[Red]\\-" + pound + "#,##0",
        pound + "#,##0.00;\\-" + pound + "#,##0.00", pound + "#,##0.00;[Red]\\-" + pound + "#,##0.00",
        QStringLiteral("0%"), QStringLiteral("0.00%"), QStringLiteral("0.00E+00"), QStringLiteral("#\\ ?/?"),
        QStringLiteral("#\\ ??/??"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("dd\\-mmm\\-yy"),
        QStringLiteral("dd\\-mmm"), QStringLiteral("mmm\\-yy"), QStringLiteral("h:mm\\ AM/PM"),
        QStringLiteral("h:mm:ss\\ AM/PM"), QStringLiteral("hh:mm"), QStringLiteral("hh:mm:ss"),
        QStringLiteral("dd/mm/yyyy\\ hh:mm"), QStringLiteral("##0.0E+0"), QStringLiteral("mm:ss"),
        QStringLiteral("@"),
        QStringLiteral("_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-"),
        "_-" + pound + "* #,##0_-;\\-" + pound + "* #,##0_-;_-" + pound + "* \"-\"_-;_-@_-",
        QStringLiteral("_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"??_-;_-@_-"),
        "_-" + pound + "* #,##0.00_-;\\-" + pound + "* #,##0.00_-;_-" + pound + "* \"-\"??_-;_-@_-"};
    for (const QString &f : formats)
        s.Record(0x041E, Format(f));
    s.Word(0x0019, 0); // WINDOWPROTECT

    // XF 0-14 style records, 15 the default cell, 16-20 the built-in
    // styles' records (comma, comma [0], currency, currency [0], percent),
    // 21 and 22 the cells the export writes.
    for (int i = 0; i < 15; ++i) {
        const int font = i == 0 ? 0 : (i <= 2 ? 1 : (i <= 4 ? 2 : 0));
        s.Record(0x0443, {font, 0x00, 0xF5, 0xFF, 0x20, i == 0 ? 0x00 : 0xF4, 0xCE, 0x00, 0, 0, 0, 0});
    }
    s.Record(0x0443, {0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    for (int format : {32, 30, 33, 31, 13})
        s.Record(0x0443, {0x01, format, 0xF5, 0xFF, 0x20, 0xF8, 0xCE, 0x00, 0, 0, 0, 0});
    s.Record(0x0443, {0x05, 0x00, 0x01, 0x00, 0x20, 0x08, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    s.Record(0x0443, {0x06, 0x00, 0x01, 0x00, 0x20, 0x08, 0x00, 0xCE, 0x00, 0x00, 0x00, 0x00});
    // STYLE: built-in style id for XF 16..20 and 0 (normal).
    const std::pair<int, int> styles[] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {20, 5}, {0, 0}};
    for (const auto &[xf, id] : styles)
        s.Record(0x0293, {xf, 0x80, id, 0xFF});
    s.Word(0x0055, 8); // DEFCOLWIDTH
    s.Record(0x0200, {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    Globals(s, true);
    {
        QByteArray gcw;
        TBuilder::Put16(gcw, 32);
        gcw.append(QByteArray(32, char(0xFF)));
        s.Record(0x00AB, gcw);
    }
    s.Record(0x000A, QByteArray());

    // BUNDLEHEADER: the sheet's size, then its name; BUNDLESOFFSET: where
    // the BUNDLEHEADER stands.
    QByteArray header;
    const std::uint32_t sheetSize = std::uint32_t(s.Bytes.size());
    for (int i = 0; i < 4; ++i)
        header.append(char((sheetSize >> (8 * i)) & 0xFF));
    header.append(char(6));
    header.append("Sheet1");
    const std::uint32_t offset = std::uint32_t(g.Bytes.size());
    g.Record(0x008F, header);
    for (int i = 0; i < 4; ++i)
        g.Bytes[10 + 116 + 6 + 4 + i] = char((offset >> (8 * i)) & 0xFF);

    QByteArray out = g.Bytes + s.Bytes;
    TBuilder end;
    end.Record(0x000A, QByteArray());
    return out + end.Bytes;
}
