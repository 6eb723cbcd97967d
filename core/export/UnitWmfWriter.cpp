/*
 * Builds a Windows metafile in memory from drawing calls. The constructor records the coordinate
 * setup, each drawing call appends a record to FRecords through Record, and Bytes wraps the result
 * in a header and an end record. Pens, brushes and fonts also pass through CreateObject and
 * SelectReplacing, which keep FSlots in step with the object table a reader will build during
 * playback. Images are turned into a bitmap by ImageToDib, which picks run-length or 24-bit data
 * by size. Since records play back in order, a pen, brush, font or colour must be set before the
 * shapes or text that use it.
 */
#include "core/export/UnitWmfWriter.h"

#include "platform/UnitCodePage.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace WmfWriterImpl {

// Record functions.
constexpr std::uint16_t META_EOF = 0x0000;
constexpr std::uint16_t META_SETBKMODE = 0x0102;
constexpr std::uint16_t META_SETMAPMODE = 0x0103;
constexpr std::uint16_t META_SETSTRETCHBLTMODE = 0x0107;
constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr std::uint16_t META_SETBKCOLOR = 0x0201;
constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr std::uint16_t META_MOVETO = 0x0214;
constexpr std::uint16_t META_LINETO = 0x0213;
constexpr std::uint16_t META_RECTANGLE = 0x041B;
constexpr std::uint16_t META_ROUNDRECT = 0x061C;
constexpr std::uint16_t META_ELLIPSE = 0x0418;
constexpr std::uint16_t META_POLYGON = 0x0324;
constexpr std::uint16_t META_POLYLINE = 0x0325;
constexpr std::uint16_t META_TEXTOUT = 0x0521;
constexpr std::uint16_t META_STRETCHDIB = 0x0F43;

// With this mapping mode the two axes scale independently, so the window extent can be fitted to a
// picture of another shape.
constexpr std::uint16_t MM_ANISOTROPIC = 8;
constexpr std::uint16_t TRANSPARENT = 1;
constexpr std::uint16_t OPAQUE = 2;
constexpr std::uint16_t COLORONCOLOR = 3;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Metafile numbers are little-endian whatever the host's byte order, hence the byte-by-byte
// output.
void WmfPut16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// The low word goes first: 0x00CC0020 becomes the bytes 20 00 CC 00.
void WmfPut32(QByteArray &out, std::uint32_t v)
{
    WmfPut16(out, std::uint16_t(v & 0xFFFF));
    WmfPut16(out, std::uint16_t(v >> 16));
}

// Clamping keeps an oversized coordinate at the edge of the range: 40000 becomes 32767, where a
// plain cast would wrap it to -25536.
std::uint16_t S16(int v)
{
    return std::uint16_t(std::int16_t(std::clamp(v, -32768, 32767)));
}

// Packs a colour as 0x00BBGGRR, red in the low byte, so QColor(230, 230, 255) gives 0xFFE6E6.
// Alpha is dropped.
std::uint32_t ColorRef(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16);
}

// Maps Qt's pen styles to the GDI numbers. Styles not listed, custom dashes among them, become
// solid.
std::uint16_t PenStyle(Qt::PenStyle s)
{
    switch (s) {
    case Qt::NoPen: return 5;
    case Qt::DashLine: return 1;
    case Qt::DotLine: return 2;
    case Qt::DashDotLine: return 3;
    case Qt::DashDotDotLine: return 4;
    default: return 0;
    }
}

// BI_RLE8 of one image with 8-bit indexes: encoded runs, absolute runs for
// stretches without repeats, an end-of-line after every row, end of bitmap.
QByteArray EncodeRle8(const QImage &indexed)
{
    QByteArray out;
    const int w = indexed.width();
    for (int y = indexed.height() - 1; y >= 0; --y) { // bottom-up
        const uchar *row = indexed.constScanLine(y);
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && row[x + run] == row[x])
                ++run;
            // Fewer than three remaining pixels are also written as encoded runs, because an
            // absolute run cannot be that short.
            if (run >= 3 || w - x < 3) {
                out.append(char(run));
                out.append(char(row[x]));
                x += run;
                continue;
            }
            // Literal stretch until a run of three starts.
            int lit = 0;
            // At least one pixel is taken here, since a run of three at x was handled above; that
            // guarantees the outer loop advances.
            while (x + lit < w && lit < 255) {
                if (x + lit + 2 < w && row[x + lit] == row[x + lit + 1] && row[x + lit] == row[x + lit + 2])
                    break;
                ++lit;
            }
            // After a zero byte, the counts 0, 1 and 2 are escape codes (end of line, end of
            // bitmap, delta), so one or two literals go out as runs of length one.
            if (lit < 3) {
                for (int i = 0; i < lit; ++i) {
                    out.append(char(1));
                    out.append(char(row[x + i]));
                }
            } else {
                out.append(char(0));
                out.append(char(lit));
                out.append(reinterpret_cast<const char *>(row + x), lit);
                // Absolute runs are padded to a 16-bit boundary; the count above leaves the
                // padding out.
                if (lit & 1)
                    out.append(char(0));
            }
            x += lit;
        }
        out.append(char(0));
        out.append(char(0)); // end of line
    }
    out.append(char(0));
    out.append(char(1)); // end of bitmap
    return out;
}

// Builds the 40-byte BITMAPINFOHEADER. The positive height marks the rows as bottom-up, which both
// encoders follow. A colors value of 0 goes with the 24-bit form, which has no palette.
QByteArray InfoHeader(int w, int h, int bits, std::uint32_t compression, std::uint32_t imageSize, int colors)
{
    QByteArray d;
    WmfPut32(d, 40);
    WmfPut32(d, std::uint32_t(w));
    WmfPut32(d, std::uint32_t(h));
    WmfPut16(d, 1);
    WmfPut16(d, std::uint16_t(bits));
    WmfPut32(d, compression);
    WmfPut32(d, imageSize);
    WmfPut32(d, 3780); // 96 dpi in pixels per metre
    WmfPut32(d, 3780);
    WmfPut32(d, std::uint32_t(colors));
    WmfPut32(d, 0);
    return d;
}

} // namespace WmfWriterImpl

using namespace WmfWriterImpl;

QByteArray ImageToDib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();

    // At most 256 colours: an 8-bit palette, run-length encoded.
    QHash<QRgb, int> palette;
    bool fits = true;
    for (int y = 0; y < h && fits; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The mask removes the unused top byte, so that equal colours share one palette key.
            const QRgb c = row[x] & 0xFFFFFF;
            if (!palette.contains(c)) {
                // The 257th distinct colour ends the scan, as an 8-bit index cannot address it.
                if (palette.size() == 256) {
                    fits = false;
                    break;
                }
                // Indexes follow first appearance: the size before the insertion is the new
                // colour's index.
                palette.insert(c, int(palette.size()));
            }
        }
    }
    // Rows of 24-bit data are padded to four bytes: 5 pixels need 15 bytes and take 16.
    const std::uint32_t stride24 = std::uint32_t((w * 3 + 3) & ~3);
    if (fits && w > 0 && h > 0) {
        QImage indexed(w, h, QImage::Format_Indexed8);
        for (int y = 0; y < h; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            uchar *out = indexed.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = uchar(palette.value(row[x] & 0xFFFFFF));
        }
        const QByteArray rle = EncodeRle8(indexed);
        // Run-length data can be larger than plain pixels. A single pixel encodes to 6 bytes
        // against a 4-byte row, so it takes the 24-bit form. The palette's own size is not part of
        // this comparison.
        if (quint64(rle.size()) < quint64(stride24) * quint64(h)) {
            QByteArray dib = InfoHeader(w, h, 8, 1 /* BI_RLE8 */, std::uint32_t(rle.size()), int(palette.size()));
            // Palette entries are blue, green, red and a reserved byte that stays zero.
            QByteArray colors(palette.size() * 4, '\0');
            for (auto it = palette.cbegin(); it != palette.cend(); ++it) {
                char *p = colors.data() + it.value() * 4;
                p[0] = char(qBlue(it.key()));
                p[1] = char(qGreen(it.key()));
                p[2] = char(qRed(it.key()));
            }
            return dib + colors + rle;
        }
    }
    QByteArray dib = InfoHeader(w, h, 24, 0 /* BI_RGB */, stride24 * std::uint32_t(h), 0);
    dib.reserve(dib.size() + qsizetype(stride24) * h);
    // One zero-filled buffer serves each row; the pixel loop never touches the padding bytes at
    // its end, so they stay zero.
    QByteArray line(qsizetype(stride24), '\0');
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            line[3 * x] = char(qBlue(row[x]));
            line[3 * x + 1] = char(qGreen(row[x]));
            line[3 * x + 2] = char(qRed(row[x]));
        }
        dib.append(line);
    }
    return dib;
}

TWmfWriter::TWmfWriter(int logicalWidth, int logicalHeight) : FWidth(logicalWidth), FHeight(logicalHeight)
{
    // The mapping mode comes before the extent because GDI ignores a window extent in its
    // fixed-scale modes.
    Record(META_SETMAPMODE, {MM_ANISOTROPIC});
    Record(META_SETWINDOWORG, {0, 0});
    // Parameters are stored in the reverse of the GDI call's order, so height precedes width here
    // and y precedes x in the drawing records.
    Record(META_SETWINDOWEXT, {S16(logicalHeight), S16(logicalWidth)});
    Record(META_SETBKMODE, {TRANSPARENT});
    Record(META_SETTEXTALIGN, {0}); // TA_TOP | TA_LEFT
    Record(META_SETSTRETCHBLTMODE, {COLORONCOLOR});
}

void TWmfWriter::Record(std::uint16_t function, const std::vector<std::uint16_t> &params, const QByteArray &tail)
{
    // The length is in 16-bit words and includes itself (two words) and the function (one), so a
    // record with one parameter is 4 words long. An odd tail is rounded up to match the padding
    // below.
    const std::uint32_t words = 3 + std::uint32_t(params.size()) + std::uint32_t((tail.size() + 1) / 2);
    WmfPut32(FRecords, words);
    WmfPut16(FRecords, function);
    for (std::uint16_t p : params)
        WmfPut16(FRecords, p);
    FRecords.append(tail);
    if (tail.size() & 1)
        FRecords.append(char(0));
    // The largest record is kept because the header has to state it.
    FMaxRecordWords = std::max(FMaxRecordWords, words);
}

int TWmfWriter::CreateObject(std::uint16_t function, const QByteArray &params)
{
    // The create record carries no slot number. A reader assigns the lowest free slot itself, so
    // FSlots must repeat that choice exactly or later selections would name the wrong object.
    Record(function, {}, params);
    // A new object takes the lowest free slot of the table.
    const auto free = std::find(FSlots.begin(), FSlots.end(), false);
    const int slot = int(free - FSlots.begin());
    if (free == FSlots.end())
        FSlots.push_back(true);
    else
        *free = true;
    return slot;
}

// The new object is created and selected before the old one is deleted, so a selected object is
// never deleted. With a pen in slot 0 and a brush in slot 1, a second pen takes slot 2 and frees
// 0; a third takes 0 and frees 2. A current value of -1 means nothing has been created yet.
void TWmfWriter::SelectReplacing(int &current, int created)
{
    Record(META_SELECTOBJECT, {std::uint16_t(created)});
    if (current >= 0) {
        Record(META_DELETEOBJECT, {std::uint16_t(current)});
        FSlots[size_t(current)] = false;
    }
    current = created;
}

void TWmfWriter::SetPen(const QColor &color, int width, Qt::PenStyle style)
{
    QByteArray p;
    WmfPut16(p, PenStyle(style));
    WmfPut16(p, S16(width));
    // The pen's width is stored as a point, whose y part is unused.
    WmfPut16(p, 0);
    WmfPut32(p, ColorRef(color));
    SelectReplacing(FPen, CreateObject(META_CREATEPENINDIRECT, p));
}

void TWmfWriter::SetBrush(const QColor &color, Qt::BrushStyle style)
{
    QByteArray p;
    // Styles other than NoBrush are recorded as solid, so hatches and patterns become a plain
    // fill.
    WmfPut16(p, style == Qt::NoBrush ? 1 /* BS_NULL */ : 0 /* BS_SOLID */);
    WmfPut32(p, ColorRef(color));
    WmfPut16(p, 0);
    SelectReplacing(FBrush, CreateObject(META_CREATEBRUSHINDIRECT, p));
}

void TWmfWriter::SetFont(const QString &family, int heightLogical, bool bold, bool italic, bool underline,
                         int angleTenthsDegree)
{
    QByteArray p;
    WmfPut16(p, S16(-std::abs(heightLogical))); // negative: character height
    WmfPut16(p, 0);
    // The angle is written twice, once for the text line and once for the characters, so the
    // letters turn with their line.
    WmfPut16(p, S16(angleTenthsDegree));
    WmfPut16(p, S16(angleTenthsDegree));
    WmfPut16(p, bold ? 700 : 400);
    p.append(char(italic ? 1 : 0));
    p.append(char(underline ? 1 : 0));
    p.append(char(0));   // strike-out
    p.append(char(0));   // ANSI_CHARSET
    p.append(char(0));   // OUT_DEFAULT_PRECIS
    p.append(char(0));   // CLIP_DEFAULT_PRECIS
    p.append(char(0));   // DEFAULT_QUALITY
    p.append(char(0));   // DEFAULT_PITCH | FF_DONTCARE
    // The face name is a fixed 32-byte field; cutting it at 31 bytes leaves room for the
    // terminating zero.
    QByteArray face = ToWin1252(family).left(31);
    face.append(QByteArray(32 - face.size(), '\0'));
    p.append(face);
    SelectReplacing(FFont, CreateObject(META_CREATEFONTINDIRECT, p));
}

void TWmfWriter::SetTextColor(const QColor &color)
{
    const std::uint32_t c = ColorRef(color);
    Record(META_SETTEXTCOLOR, {std::uint16_t(c & 0xFFFF), std::uint16_t(c >> 16)});
}

void TWmfWriter::SetTextBackground(bool opaque, const QColor &color)
{
    // The colour is recorded in either mode, but has an effect on text only while the mode is
    // opaque.
    Record(META_SETBKMODE, {opaque ? OPAQUE : TRANSPARENT});
    const std::uint32_t c = ColorRef(color);
    Record(META_SETBKCOLOR, {std::uint16_t(c & 0xFFFF), std::uint16_t(c >> 16)});
}

void TWmfWriter::MoveTo(int x, int y)
{
    Record(META_MOVETO, {S16(y), S16(x)});
}

void TWmfWriter::LineTo(int x, int y)
{
    Record(META_LINETO, {S16(y), S16(x)});
}

void TWmfWriter::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void TWmfWriter::Rectangle(const QRect &r)
{
    // The far edges are computed from the size because QRect's right() and bottom() lie one unit
    // short. QRect(100, 100, 1900, 300) is stored as 400, 2000, 100, 100.
    Record(META_RECTANGLE, {S16(r.y() + r.height()), S16(r.x() + r.width()), S16(r.y()), S16(r.x())});
}

void TWmfWriter::RoundRect(const QRect &r, int cornerWidth, int cornerHeight)
{
    Record(META_ROUNDRECT, {S16(cornerHeight), S16(cornerWidth), S16(r.y() + r.height()), S16(r.x() + r.width()),
                            S16(r.y()), S16(r.x())});
}

void TWmfWriter::Ellipse(const QRect &r)
{
    Record(META_ELLIPSE, {S16(r.y() + r.height()), S16(r.x() + r.width()), S16(r.y()), S16(r.x())});
}

void TWmfWriter::Polyline(const QPolygon &points)
{
    // The count comes first and is capped at 32767; points beyond that are dropped. Unlike other
    // coordinates, points are stored x before y.
    std::vector<std::uint16_t> p{std::uint16_t(std::min<qsizetype>(points.size(), 0x7FFF))};
    for (qsizetype i = 0; i < p[0]; ++i) {
        p.push_back(S16(points[i].x()));
        p.push_back(S16(points[i].y()));
    }
    Record(META_POLYLINE, p);
}

void TWmfWriter::Polygon(const QPolygon &points)
{
    std::vector<std::uint16_t> p{std::uint16_t(std::min<qsizetype>(points.size(), 0x7FFF))};
    for (qsizetype i = 0; i < p[0]; ++i) {
        p.push_back(S16(points[i].x()));
        p.push_back(S16(points[i].y()));
    }
    Record(META_POLYGON, p);
}

void TWmfWriter::TextOut(int x, int y, const QString &text)
{
    // The stored length excludes the padding byte, but the padding must be added before y and x so
    // that they start on a word boundary. "Batch 1" has length 7, occupies 8 bytes and makes a
    // record of 10 words.
    QByteArray bytes = ToWin1252(text).left(0x7FFF);
    const std::uint16_t length = std::uint16_t(bytes.size());
    if (bytes.size() & 1)
        bytes.append(char(0));
    QByteArray tail = bytes;
    WmfPut16(tail, S16(y));
    WmfPut16(tail, S16(x));
    Record(META_TEXTOUT, {length}, tail);
}

void TWmfWriter::StretchDIBits(const QRect &dest, const QImage &image)
{
    if (image.isNull())
        return;
    // The source size is in pixels and the destination in logical units; the two zeros between
    // them start the source at its corner.
    Record(META_STRETCHDIB,
           {std::uint16_t(SRCCOPY & 0xFFFF), std::uint16_t(SRCCOPY >> 16), 0 /* DIB_RGB_COLORS */,
            S16(image.height()), S16(image.width()), 0, 0, S16(dest.height()), S16(dest.width()), S16(dest.y()),
            S16(dest.x())},
           ImageToDib(image));
}

QByteArray TWmfWriter::Bytes() const
{
    QByteArray out;
    // Counts 9 header words, the records and the 3-word end record. A writer with nothing drawn
    // gives 9 + 26 + 3 = 38. TRTFExport::AppendPictureData reads this field back to detect a short
    // metafile.
    const std::uint32_t totalWords = 9 + std::uint32_t(FRecords.size() / 2) + 3;
    WmfPut16(out, 1);      // in memory
    WmfPut16(out, 9);      // header words
    WmfPut16(out, 0x0300); // version
    WmfPut32(out, totalWords);
    // FSlots never shrinks, so its size is the highest number of objects that existed at once.
    WmfPut16(out, std::uint16_t(std::max<size_t>(FSlots.size(), 1)));
    WmfPut32(out, std::max<std::uint32_t>(FMaxRecordWords, 3));
    WmfPut16(out, 0);
    out.append(FRecords);
    WmfPut32(out, 3);
    WmfPut16(out, META_EOF);
    return out;
}

// A null image adds no bitmap record, which leaves a valid but blank page.
QByteArray WmfFromImage(const QImage &image, int logicalWidth, int logicalHeight)
{
    TWmfWriter wmf(logicalWidth, logicalHeight);
    wmf.StretchDIBits(QRect(0, 0, logicalWidth, logicalHeight), image);
    return wmf.Bytes();
}
