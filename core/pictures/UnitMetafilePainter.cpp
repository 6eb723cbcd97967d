/*
 * Draws WMF and EMF pictures with a QPainter, or a framed placeholder when a picture holds
 * something the code does not handle. Both public checks and drawing go through one Play function,
 * which picks the WMF or the EMF walker from the first four bytes. With a null painter the same
 * walk only tests the records, and DrawMetafile does that first, so a rejected file leaves no
 * half-drawn picture behind. In a WMF the window, the object table and the selected tools carry
 * over from record to record, so records must be taken in file order. Bitmaps of both formats are
 * decoded by ImageOfDib.
 */
#include "core/pictures/UnitMetafilePainter.h"

#include "core/UnitLogCore.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitCodePage.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace MetafilePainterImpl {

// WMF record functions drawn or taken as state.
enum : quint16 {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
    META_ROUNDRECT = 0x061C,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// EMF records drawn or taken as state.
enum : quint32 {
    EMR_HEADER = 1,
    EMR_EOF = 14,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_GDICOMMENT = 70,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
};

// Little-endian reads by byte offset. A read that does not fit gives 0 or an empty array instead
// of failing, so callers must test Has or the record length wherever 0 would be taken for a real
// value. It keeps a reference, so the byte array must outlive the reader.
class TReader
{
public:
    explicit TReader(const QByteArray &b) : FBytes(b) {}
    bool Has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= FBytes.size(); }
    quint16 U16(qsizetype at) const { return Has(at, 2) ? qFromLittleEndian<quint16>(FBytes.constData() + at) : 0; }
    qint16 I16(qsizetype at) const { return static_cast<qint16>(U16(at)); }
    quint32 U32(qsizetype at) const { return Has(at, 4) ? qFromLittleEndian<quint32>(FBytes.constData() + at) : 0; }
    qint32 I32(qsizetype at) const { return static_cast<qint32>(U32(at)); }
    QByteArray Mid(qsizetype at, qsizetype n) const { return Has(at, n) ? FBytes.mid(at, n) : QByteArray(); }
    qsizetype Size() const { return FBytes.size(); }

private:
    const QByteArray &FBytes;
};

// The colour value holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
QColor ColorOf(quint32 ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

// A packed DIB (header, colour table, bits) as an image, through a BMP file
// header so that Qt's reader decodes every compression it knows.
QImage ImageOfDib(const QByteArray &dib)
{
    TReader r(dib);
    const quint32 headerSize = r.U32(0);
    // Bytes too short to hold a length read as 0 and end here as well, giving a null image.
    if (headerSize < 12 || !r.Has(0, headerSize))
        return QImage();
    quint32 colours = 0;
    quint32 masks = 0;
    // From 40 bytes on the header has the compression and colours-used fields. The shorter one has
    // its bit count at another offset and 3-byte colour entries instead of 4-byte ones.
    if (headerSize >= 40) {
        const quint16 bits = r.U16(14);
        const quint32 compression = r.U32(16);
        const quint32 used = r.U32(32);
        // A colours-used field of 0 means the full table for the bit depth, 256 entries at 8 bits,
        // and no table above 8 bits.
        colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
        // With the 40-byte header the channel masks follow it as separate data, three or four of 4
        // bytes each. Longer headers contain their masks, so adding them there would push the
        // pixel offset too far.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            masks = compression == 3 ? 12 : 16;
        colours *= 4;
    } else {
        const quint16 bits = r.U16(10);
        colours = (bits <= 8 ? (1u << bits) : 0) * 3;
    }
    QByteArray file("BM");
    // Where the pixels start, counted from the file header of 14 bytes. An 8-bit DIB with a
    // 40-byte header and a full table gives 14 + 40 + 0 + 256 * 4 = 1078.
    const quint32 offset = 14 + headerSize + masks + colours;
    char buf[4];
    qToLittleEndian<quint32>(quint32(14 + dib.size()), buf);
    file.append(buf, 4);
    qToLittleEndian<quint32>(0, buf);
    file.append(buf, 4);
    qToLittleEndian<quint32>(offset, buf);
    file.append(buf, 4);
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

// One slot of the WMF object table. Kind tells which of the values is in use, and None marks a
// free slot that AddObject may fill again.
struct TObject
{
    enum TKind { None, Pen, Brush, Font } Kind = None;
    QPen PenValue;
    QBrush BrushValue;
    QFont FontValue;
    // Kept unscaled, because the pixel size is worked out when the font is selected, with the
    // window extent in force then.
    int FontHeight = 0; // logical units, character height
};

// One pass over a WMF: checks (painter null) or draws.
class TWmfPlayer
{
public:
    TWmfPlayer(const QByteArray &bytes, QPainter *painter, const QRectF &rect)
        : R(bytes), FPainter(painter), FRect(rect)
    {
    }

    // Walks the records up to META_EOF and returns false at the first one that is malformed or not
    // handled. A file that runs out before META_EOF fails too, since the next size then reads as
    // 0.
    bool Play()
    {
        qsizetype at = 0;
        // The optional placeable header of 22 bytes comes before the normal one. Its bounding box
        // serves as origin and extent until the file's own window records replace them.
        if (R.U32(0) == 0x9AC6CDD7u) {
            FOrg = QPointF(R.I16(6), R.I16(8));
            FExt = QSizeF(R.I16(10) - R.I16(6), R.I16(12) - R.I16(8));
            at = 22;
        }
        // The header gives its own length in 16-bit words; 9 words are the 18 bytes skipped below.
        // This test comes before the painter's save, so returning here leaves nothing to restore.
        const quint16 headerWords = R.U16(at + 2);
        if (R.U16(at) > 2 || headerWords != 9)
            return false;
        at += 18;
        if (FPainter) {
            FPainter->save();
            FPainter->setClipRect(FRect, Qt::IntersectClip);
            FPainter->setRenderHint(QPainter::Antialiasing, false);
        }
        bool ok = true;
        while (ok) {
            const quint32 words = R.U32(at);
            const quint16 function = R.U16(at + 4);
            // Sizes count 16-bit words and include the 6 bytes of size and function, hence at
            // least 3. This minimum also guarantees that the loop moves forward.
            if (words < 3 || !R.Has(at, qsizetype(words) * 2)) {
                ok = false;
                break;
            }
            if (function == META_EOF)
                break;
            ok = Record(function, at + 6, qsizetype(words) * 2 - 6);
            at += qsizetype(words) * 2;
        }
        // Every way out of the loop ends here, so the save above is matched on failure too.
        if (FPainter)
            FPainter->restore();
        return ok;
    }

private:
    // Logical to target coordinates. With origin 0, extent 200 and a target 100 wide starting at
    // 0, x = 50 lands on 25. A zero extent counts as 1 to avoid dividing by zero, and a negative
    // one mirrors the axis.
    QPointF Map(double x, double y) const
    {
        const double ex = FExt.width() == 0 ? 1 : FExt.width();
        const double ey = FExt.height() == 0 ? 1 : FExt.height();
        return QPointF(FRect.left() + (x - FOrg.x()) * FRect.width() / ex,
                       FRect.top() + (y - FOrg.y()) * FRect.height() / ey);
    }
    // Normalized because a negative extent or swapped corners would otherwise give a rectangle of
    // negative size.
    QRectF MapRect(double l, double t, double r, double b) const { return QRectF(Map(l, t), Map(r, b)).normalized(); }
    // Scales lengths such as pen widths and font heights by the vertical ratio, without sign, so a
    // mirrored axis cannot make them negative.
    double ScaleY(double v) const { return FExt.height() == 0 ? v : std::abs(v * FRect.height() / FExt.height()); }

    // WMF records name objects by slot number, and a new object takes the lowest free slot. After
    // creating 0, 1 and 2 and deleting 1, the next object must become 1, or later selections would
    // pick the wrong tool.
    int AddObject(const TObject &o)
    {
        auto free = std::find_if(FObjects.begin(), FObjects.end(), [](const TObject &x) { return x.Kind == TObject::None; });
        if (free == FObjects.end()) {
            FObjects.push_back(o);
            return int(FObjects.size()) - 1;
        }
        *free = o;
        return int(free - FObjects.begin());
    }

    // Reads a point count followed by x, y pairs of 4 bytes per point. A negative count, or one
    // larger than the record's n bytes, gives an empty polygon.
    QPolygonF Points(qsizetype p, qsizetype n) const
    {
        const int count = R.I16(p);
        QPolygonF poly;
        if (count < 0 || 2 + qsizetype(count) * 4 > n)
            return poly;
        for (int i = 0; i < count; ++i)
            poly << Map(R.I16(p + 2 + i * 4), R.I16(p + 4 + i * 4));
        return poly;
    }

    void Blit(const QRectF &dest, const QImage &image, const QRectF &src)
    {
        // An empty source rectangle stands for the whole image. A bitmap that could not be decoded
        // is passed over, and the remaining records are still drawn.
        if (FPainter && !image.isNull())
            FPainter->drawImage(dest, image, src.isEmpty() ? QRectF(image.rect()) : src);
    }

    // p: first parameter; n: parameter bytes.
    bool Record(quint16 f, qsizetype p, qsizetype n)
    {
        switch (f) {
        // WMF stores parameters in reverse order, so y comes before x here and in the records
        // below.
        case META_SETWINDOWORG: FOrg = QPointF(R.I16(p + 2), R.I16(p)); return true;
        case META_SETWINDOWEXT: FExt = QSizeF(R.I16(p + 2), R.I16(p)); return true;
        // Accepted so that they do not turn the file down, but they change nothing in how the
        // later records are drawn.
        case META_SAVEDC:
        case META_RESTOREDC:
        case META_SETBKMODE:
        case META_SETMAPMODE:
        case META_SETROP2:
        case META_SETPOLYFILLMODE:
        case META_SETSTRETCHBLTMODE:
        case META_SETTEXTALIGN:
        case META_SETBKCOLOR: return true;
        case META_SETTEXTCOLOR: FTextColor = ColorOf(R.U32(p)); return true;
        case META_CREATEPENINDIRECT: {
            TObject o;
            o.Kind = TObject::Pen;
            // The low four bits hold the line style and index the table below: 5 is no line, 6 is
            // drawn solid, and values beyond the table fall back to solid.
            const quint16 style = R.U16(p) & 0x0F;
            const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
            // The width is scaled now, with the current window extent, so a later extent change
            // does not alter this pen. It never gets thinner than 1.
            o.PenValue = QPen(ColorOf(R.U32(p + 6)), std::max(1.0, ScaleY(R.I16(p + 2))),
                              style < 7 ? styles[style] : Qt::SolidLine);
            AddObject(o);
            return true;
        }
        case META_CREATEBRUSHINDIRECT: {
            TObject o;
            o.Kind = TObject::Brush;
            const quint16 style = R.U16(p);
            // Style 1 is the hollow brush; any other style is painted as a solid fill in the
            // record's colour.
            o.BrushValue = style == 1 ? QBrush(Qt::NoBrush) : QBrush(ColorOf(R.U32(p + 2)));
            AddObject(o);
            return true;
        }
        case META_CREATEFONTINDIRECT: {
            TObject o;
            o.Kind = TObject::Font;
            // The face name takes up to 32 bytes and ends at the first zero byte. In a record
            // shorter than 18 bytes the length turns negative, and Mid answers that with an empty
            // name.
            QByteArray face = R.Mid(p + 18, std::min<qsizetype>(32, n - 18));
            face.truncate(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0'));
            o.FontValue = QFont(QString::fromLatin1(face));
            o.FontValue.setBold(R.I16(p + 8) >= 600);
            o.FontValue.setItalic(R.Mid(p + 10, 1) != QByteArray(1, '\0'));
            // The sign is dropped, so negative and positive heights are treated alike.
            o.FontHeight = std::abs(R.I16(p));
            AddObject(o);
            return true;
        }
        case META_SELECTOBJECT: {
            const int i = R.U16(p);
            // Selecting a slot beyond the table, or an empty one as tested at the end of this
            // case, turns the file down.
            if (i >= int(FObjects.size()))
                return false;
            const TObject &o = FObjects[size_t(i)];
            // The tool is copied out of its slot, so it stays in use even if the file deletes the
            // object right after.
            if (o.Kind == TObject::Pen)
                FPen = o.PenValue;
            else if (o.Kind == TObject::Brush)
                FBrush = o.BrushValue;
            else if (o.Kind == TObject::Font) {
                FFont = o.FontValue;
                // A height of 0 stands for 12 logical units. Height 24 with a window extent of 200
                // and a target height of 100 gives 12 pixels; the lower limit of 1 is there
                // because Qt does not accept a pixel size of 0.
                FFont.setPixelSize(std::max(1, int(std::lround(ScaleY(o.FontHeight == 0 ? 12 : o.FontHeight)))));
            }
            return o.Kind != TObject::None;
        }
        case META_DELETEOBJECT: {
            const int i = R.U16(p);
            // The slot is emptied, not erased, since erasing would shift the numbers of the
            // objects after it.
            if (i < int(FObjects.size()))
                FObjects[size_t(i)] = TObject();
            return true;
        }
        case META_MOVETO: FPos = Map(R.I16(p + 2), R.I16(p)); return true;
        case META_LINETO: {
            const QPointF to = Map(R.I16(p + 2), R.I16(p));
            if (FPainter) {
                FPainter->setPen(FPen);
                FPainter->drawLine(FPos, to);
            }
            FPos = to;
            return true;
        }
        case META_RECTANGLE:
        case META_ELLIPSE: {
            // The parameters run bottom, right, top, left, so they are read from the back.
            const QRectF r = MapRect(R.I16(p + 6), R.I16(p + 4), R.I16(p + 2), R.I16(p));
            if (FPainter) {
                FPainter->setPen(FPen);
                FPainter->setBrush(FBrush);
                if (f == META_RECTANGLE)
                    FPainter->drawRect(r);
                else
                    FPainter->drawEllipse(r);
            }
            return true;
        }
        case META_ROUNDRECT: {
            const QRectF r = MapRect(R.I16(p + 10), R.I16(p + 8), R.I16(p + 6), R.I16(p + 4));
            if (FPainter) {
                FPainter->setPen(FPen);
                FPainter->setBrush(FBrush);
                // The first two words are the height and width of the corner ellipse. Mapping it
                // from 0, 0 and using just the size cancels the window origin; the radii are half
                // of that size.
                const QRectF corner = MapRect(0, 0, R.I16(p + 2), R.I16(p));
                FPainter->drawRoundedRect(r, corner.width() / 2, corner.height() / 2);
            }
            return true;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            const QPolygonF poly = Points(p, n);
            if (FPainter) {
                FPainter->setPen(FPen);
                // The brush is set for both kinds, so a polyline does not depend on the brush left
                // by an earlier record.
                FPainter->setBrush(f == META_POLYGON ? FBrush : QBrush(Qt::NoBrush));
                if (f == META_POLYGON)
                    FPainter->drawPolygon(poly);
                else
                    FPainter->drawPolyline(poly);
            }
            return true;
        }
        case META_TEXTOUT: {
            const int length = R.U16(p);
            // The string is padded to an even length, and y and x follow the padding. For 5
            // characters padded is 6, so y is at p + 8, x at p + 10, and the record needs 12
            // parameter bytes.
            const qsizetype padded = (length + 1) & ~1;
            if (length < 0 || 2 + padded + 4 > n)
                return false;
            const QString text = FromWin1252(R.Mid(p + 2, length));
            const QPointF at = Map(R.I16(p + 2 + padded + 2), R.I16(p + 2 + padded));
            if (FPainter) {
                FPainter->setFont(FFont);
                FPainter->setPen(FTextColor);
                // The position is taken as the top of the text while Qt draws from the baseline,
                // so the ascent is added. The font must be set before its metrics are read.
                FPainter->drawText(at + QPointF(0, FPainter->fontMetrics().ascent()), text);
            }
            return true;
        }
        case META_STRETCHDIB: {
            if (n < 22)
                return false;
            const QRectF dest = MapRect(R.I16(p + 20), R.I16(p + 18), R.I16(p + 20) + R.I16(p + 16),
                                        R.I16(p + 18) + R.I16(p + 14));
            // The source rectangle is in bitmap pixels and is not mapped. The bitmap itself starts
            // after the 22 bytes of fixed parameters.
            const QRectF src(R.I16(p + 12), R.I16(p + 10), R.I16(p + 8), R.I16(p + 6));
            if (FPainter)
                Blit(dest, ImageOfDib(R.Mid(p + 22, n - 22)), src);
            return true;
        }
        case META_DIBSTRETCHBLT: {
            if (n < 20)
                return false;
            const QRectF dest = MapRect(R.I16(p + 18), R.I16(p + 16), R.I16(p + 18) + R.I16(p + 14),
                                        R.I16(p + 16) + R.I16(p + 12));
            // Same layout as the case above, but without the 2-byte field in front of the source
            // size, so each offset is 2 lower.
            const QRectF src(R.I16(p + 10), R.I16(p + 8), R.I16(p + 6), R.I16(p + 4));
            if (FPainter)
                Blit(dest, ImageOfDib(R.Mid(p + 20, n - 20)), src);
            return true;
        }
        case META_DIBBITBLT: {
            if (n < 16)
                return false;
            const QRectF dest = MapRect(R.I16(p + 14), R.I16(p + 12), R.I16(p + 14) + R.I16(p + 10),
                                        R.I16(p + 12) + R.I16(p + 8));
            // This record has a single width and height, used unmapped for the source and mapped
            // for the target.
            const QRectF src(R.I16(p + 6), R.I16(p + 4), R.I16(p + 10), R.I16(p + 8));
            if (FPainter)
                Blit(dest, ImageOfDib(R.Mid(p + 16, n - 16)), src);
            return true;
        }
        case META_SETDIBTODEV: {
            if (n < 18)
                return false;
            const QRectF dest = MapRect(R.I16(p + 16), R.I16(p + 14), R.I16(p + 16) + R.I16(p + 12),
                                        R.I16(p + 14) + R.I16(p + 10));
            // The empty rectangle makes Blit draw the whole bitmap, scaled into the target.
            if (FPainter)
                Blit(dest, ImageOfDib(R.Mid(p + 18, n - 18)), QRectF());
            return true;
        }
        // Any other function fails the check, and DrawMetafile then shows the placeholder instead
        // of a picture with gaps.
        default: return false;
        }
    }

    TReader R;
    QPainter *FPainter;
    QRectF FRect;
    // Window origin and extent in logical units, the input of Map and ScaleY.
    QPointF FOrg;
    QSizeF FExt;
    // Already mapped to target coordinates, so a window change between a move and a line does not
    // shift the starting point.
    QPointF FPos;
    // The tools in use until the file selects its own.
    QPen FPen{Qt::black, 1};
    QBrush FBrush{Qt::white};
    QFont FFont;
    QColor FTextColor{Qt::black};
    std::vector<TObject> FObjects;
};

// One pass over an EMF: only bitmaps, each placed by its own bounds within
// the header's bounds.
bool PlayEmf(const QByteArray &bytes, QPainter *painter, const QRectF &rect)
{
    TReader r(bytes);
    // The second test looks for the " EMF" signature at byte 40 of the header record.
    if (r.U32(0) != EMR_HEADER || r.U32(40) != 0x464D4520u)
        return false;
    // EMF bounds include their right and bottom edge, hence the + 1: 0 to 99 is 100 wide. Empty
    // bounds are refused because the scale below divides by them.
    const QRectF bounds(QPointF(r.I32(8), r.I32(12)), QPointF(r.I32(16) + 1.0, r.I32(20) + 1.0));
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return false;
    // Places a record's bounds in the target. With header bounds 0 to 99 and a target 200 wide
    // from 0, a record spanning 50 to 99 lands at 100 with width 100.
    auto map = [&](qsizetype at) {
        const QRectF b(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8) + 1.0, r.I32(at + 12) + 1.0));
        const double sx = rect.width() / bounds.width();
        const double sy = rect.height() / bounds.height();
        return QRectF(rect.left() + (b.left() - bounds.left()) * sx, rect.top() + (b.top() - bounds.top()) * sy,
                      b.width() * sx, b.height() * sy);
    };
    // The arguments are the places of the offset and size fields, and the offsets stored there
    // count from the start of the record. Header and pixels may lie apart, so they are joined into
    // the packed form ImageOfDib expects.
    auto image = [&](qsizetype rec, qsizetype offBmi, qsizetype cbBmi, qsizetype offBits, qsizetype cbBits) {
        return ImageOfDib(r.Mid(rec + r.U32(offBmi), r.U32(cbBmi)) + r.Mid(rec + r.U32(offBits), r.U32(cbBits)));
    };
    if (painter) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    qsizetype at = 0;
    bool ok = true;
    while (ok) {
        const quint32 type = r.U32(at);
        const quint32 size = r.U32(at + 4);
        // A record holds at least its type and size, 8 bytes, and its length is a multiple of 4.
        // Without the minimum, a size of 0 would keep the loop on the same record.
        if (size < 8 || (size & 3) || !r.Has(at, size)) {
            ok = false;
            break;
        }
        switch (type) {
        case EMR_EOF: break;
        // These have no effect, because each bitmap is placed by its own bounds and not through
        // the window and viewport settings.
        case EMR_HEADER:
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETMAPMODE:
        case EMR_SETBKMODE:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SAVEDC:
        case EMR_RESTOREDC:
        case EMR_GDICOMMENT: break;
        case EMR_STRETCHDIBITS:
            if (painter)
                painter->drawImage(map(at + 8), image(at, at + 48, at + 52, at + 56, at + 60));
            break;
        case EMR_SETDIBITSTODEVICE:
            if (painter)
                painter->drawImage(map(at + 8), image(at, at + 48, at + 52, at + 56, at + 60));
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
            // The field at byte 84 is the offset of the bitmap header; 0 means there is none.
            if (r.U32(at + 84) == 0) // a blit without a source bitmap paints a pattern
                ok = false;
            else if (painter)
                painter->drawImage(map(at + 8), image(at, at + 84, at + 88, at + 92, at + 96));
            break;
        default: ok = false; break;
        }
        // The break inside the switch leaves only the switch, so the end record has to stop the
        // loop here.
        if (type == EMR_EOF)
            break;
        at += size;
    }
    if (painter)
        painter->restore();
    return ok;
}

bool Play(const QByteArray &bytes, QPainter *painter, const QRectF &rect)
{
    TReader r(bytes);
    // An EMF starts with the 32-bit value 1. A WMF header starts with the 16-bit type and then the
    // header size of 9, so a type of 1 reads as 0x00090001 and goes to the WMF player.
    if (r.U32(0) == EMR_HEADER)
        return PlayEmf(bytes, painter, rect);
    return TWmfPlayer(bytes, painter, rect).Play();
}

} // namespace MetafilePainterImpl

// The rectangle only gives the mapping something to work with; with a null painter nothing is
// drawn. Bitmaps are not decoded here, so the answer concerns the records, not the pixels in them.
bool CanDrawMetafile(const QByteArray &bytes) { return MetafilePainterImpl::Play(bytes, nullptr, QRectF(0, 0, 100, 100)); }

// Returns false when the placeholder was drawn in place of the picture. The records are walked
// twice, once to check and once to draw.
bool DrawMetafile(QPainter &painter, const QByteArray &bytes, const QRectF &rect)
{
    if (!CanDrawMetafile(bytes)) {
        qCInfo(lcCore) << "metafile with records that are not drawn:" << bytes.size() << "bytes";
        DrawMetafilePlaceholder(painter, rect);
        return false;
    }
    return MetafilePainterImpl::Play(bytes, &painter, rect);
}

void DrawMetafilePlaceholder(QPainter &painter, const QRectF &rect)
{
    painter.save();
    // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's scale.
    painter.setPen(QPen(QColor(128, 128, 128), 0));
    painter.setBrush(Qt::NoBrush);
    // Qt draws a rectangle's outline one pixel beyond its width and height, so the size is reduced
    // by 1 to keep the frame inside the target.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // Text needs the fonts of a GUI application; without one the frame alone.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        painter.restore();
        return;
    }
    QFont font(QStringLiteral("Arial"));
    // A quarter of the height, held between 1 and 12 pixels: a height of 20 gives 5, a height of
    // 100 gives 12.
    font.setPixelSize(std::max(1, std::min(int(rect.height() / 4), 12)));
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, LoadResStringCached(SMetafileNotShown));
    painter.restore();
}
