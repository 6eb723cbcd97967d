#pragma once
// A small Windows-metafile (WMF) writer: a page recorded as GDI records in a
// logical space of the caller's choosing (MM_ANISOTROPIC, window origin 0,0,
// window extent = the page's size in logical units), so that any reader
// scales it to the size it shows the picture at.
//
//   TWmfWriter wmf(2100, 2970);               // an A4 page in tenths of a mm
//   wmf.SetPen(Qt::black, 3);
//   wmf.SetBrush(QColor(230, 230, 255));
//   wmf.Rectangle(QRect(100, 100, 1900, 300));
//   wmf.SetFont("Arial", 60, true);
//   wmf.TextOut(150, 150, "Batch 1");
//   wmf.StretchDIBits(QRect(100, 500, 800, 600), chartImage);
//   QByteArray bytes = wmf.Bytes();           // a standard WMF, no placeable header
//
// WmfFromImage makes a page that is one bitmap in one StretchDIB record.
// Coordinates are 16-bit: keep the logical space within 32767 units.
// Texts are written in Windows-1252.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class TWmfWriter
{
public:
    TWmfWriter(int logicalWidth, int logicalHeight);

    int LogicalWidth() const { return FWidth; }
    int LogicalHeight() const { return FHeight; }

    // Current pen, brush, font and text colour, as a GDI device context has
    // them; a change creates the new object, selects it and deletes the old.
    void SetPen(const QColor &color, int width = 0, Qt::PenStyle style = Qt::SolidLine);
    void SetBrush(const QColor &color, Qt::BrushStyle style = Qt::SolidPattern);
    // heightLogical: the character cell height in logical units.
    void SetFont(const QString &family, int heightLogical, bool bold = false, bool italic = false,
                 bool underline = false, int angleTenthsDegree = 0);
    void SetTextColor(const QColor &color);
    // Background of text: transparent (default) or opaque in the colour.
    void SetTextBackground(bool opaque, const QColor &color = Qt::white);

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(const QRect &rect);
    void RoundRect(const QRect &rect, int cornerWidth, int cornerHeight);
    void Ellipse(const QRect &rect);
    void Polyline(const QPolygon &points);
    void Polygon(const QPolygon &points);
    // Text with its cell's top-left corner at (x, y).
    void TextOut(int x, int y, const QString &text);
    // The image stretched into dest (logical units), as a DIB: 8 bits with a
    // palette, run-length encoded, when it has at most 256 colours; else 24 bits.
    void StretchDIBits(const QRect &dest, const QImage &image);

    // The whole metafile: header, the records so far, the end record.
    QByteArray Bytes() const;

private:
    void Record(std::uint16_t function, const std::vector<std::uint16_t> &params, const QByteArray &tail = {});
    int CreateObject(std::uint16_t function, const QByteArray &params);
    void SelectReplacing(int &current, int created);

    int FWidth;
    int FHeight;
    QByteArray FRecords;
    std::uint32_t FMaxRecordWords = 0;
    std::vector<bool> FSlots; // object table: in use
    int FPen = -1;
    int FBrush = -1;
    int FFont = -1;
};

// A page that is one bitmap: the image stretched over the whole logical
// space in one StretchDIB record.
QByteArray WmfFromImage(const QImage &image, int logicalWidth, int logicalHeight);

// The DIB of an image (BITMAPINFOHEADER, palette, bits): 8 bits RLE with a
// palette when it has at most 256 colours and that is smaller, else 24 bits.
QByteArray ImageToDib(const QImage &image);
