/*
 * Checks two bitmap classes against files and pictures built in memory. Bmp24 and Bmp8 write small
 * BMP files byte by byte; the TFixedBitmap tests load them whole, with a gap before the pixels, or
 * damaged on purpose, and then through the picture format table. ExpectBmp24Pixels repeats the
 * colour formula of Bmp24, so the two must be changed together. The TFastBitmap test checks row
 * alignment, byte order, clipping and drawing of its 24-bit pixels.
 */
#include "controls/bitmaps/UnitFastBitmap.h"
#include "controls/bitmaps/UnitFixedBitmap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

namespace TestBitmaps {

// BMP header fields are little-endian, whatever the machine. The array must already reach past the
// field, as nothing here checks or grows it.
void Put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void Put16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }

// A 24-bit 3x2 BMP whose pixels start `gap` bytes after the 54-byte headers.
// Pixel (x, y) is RGB(10 * x, 100 + y, 200).
QByteArray Bmp24(int gap, int bitmapHeaderSize = 40)
{
    // Three pixels take 9 bytes, and BMP rows are padded to a multiple of 4, so a row is 12.
    const int w = 3, h = 2, stride = 12;
    // The zero fill also supplies the header fields not set below, among them compression (none)
    // and colours used.
    QByteArray b(54 + gap, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // Offset 10 holds where the pixels start; it must include the gap or the file would not
    // describe itself correctly.
    Put32(b, 10, quint32(54 + gap));
    Put32(b, 14, quint32(bitmapHeaderSize));
    Put32(b, 18, w);
    Put32(b, 22, h);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    for (int row = h - 1; row >= 0; --row) { // bottom-up
        QByteArray line(stride, '\0');
        for (int x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red, followed here by three padding bytes per row.
            line[3 * x] = char(200);
            line[3 * x + 1] = char(100 + row);
            line[3 * x + 2] = char(10 * x);
        }
        b += line;
    }
    // The file size field comes last because the length is known only once the rows are appended.
    Put32(b, 2, quint32(b.size()));
    return b;
}

// An 8-bit palettised 2x2 BMP with a grey ramp palette.
QByteArray Bmp8()
{
    // The palette has 256 entries of 4 bytes, 1024 in all, between the headers and the pixels.
    QByteArray b(54 + 1024, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 54 + 1024);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 46, 256);
    // Entry i gets i for blue, green and red, so a pixel's index is also its grey level. The
    // fourth byte stays 0.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            b[54 + 4 * i + c] = char(i);
    // Two index bytes and two padding bytes make up each row.
    b += QByteArray::fromHex("10200000"); // bottom row
    b += QByteArray::fromHex("30400000"); // top row
    Put32(b, 2, quint32(b.size()));
    return b;
}

void ExpectBmp24Pixels(const QImage &img)
{
    // The assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(img.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.pixelColor(x, y), QColor(10 * x, 100 + y, 200)) << x << "," << y;
}

TEST(FixedBitmap, GapBeforePixelsLoadsAsIfThePixelsFollowedTheHeader)
{
    for (int gap : {0, 4, 100}) {
        TFixedBitmap bitmap;
        bitmap.LoadFromBytes(Bmp24(gap));
        ExpectBmp24Pixels(bitmap.Image());
        const QByteArray repaired = TFixedBitmap::RepairedBytes(Bmp24(gap));
        // The repaired file has its pixels directly after the 54 header bytes. With a gap of 100
        // the file shrinks from 178 bytes to 78, the size of one built without a gap.
        EXPECT_EQ(qFromLittleEndian<quint32>(repaired.constData() + 10), 54u) << gap;
        EXPECT_EQ(repaired.size(), Bmp24(0).size()) << gap;
    }
}

TEST(FixedBitmap, OtherFilesGoToTheLoaderUnchanged)
{
    const QByteArray eightBit = Bmp8();
    EXPECT_EQ(TFixedBitmap::RepairedBytes(eightBit), eightBit);
    EXPECT_EQ(TFixedBitmap::RepairedBytes(Bmp24(0)), Bmp24(0));
    // A colours-used count with a full header keeps the file as it is.
    QByteArray counted = Bmp24(8);
    Put32(counted, 46, 5);
    EXPECT_EQ(TFixedBitmap::RepairedBytes(counted), counted);

    TFixedBitmap bitmap;
    bitmap.LoadFromBytes(eightBit);
    // The file stores the bottom row first, so 0x30 from the second stored row is at the top left
    // and 0x20 at the bottom right.
    EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(bitmap.Image().pixelColor(1, 1), QColor(0x20, 0x20, 0x20));
}

TEST(FixedBitmap, DamagedFilesAreRefusedWithTheLoadersError)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    QByteArray sizeBelowOffset = Bmp24(8);
    Put32(sizeBelowOffset, 2, 60); // offset is 62
    QByteArray sizeBeyondFile = Bmp24(8);
    Put32(sizeBeyondFile, 2, quint32(sizeBeyondFile.size() + 4096));
    QByteArray gapCut = Bmp24(8);
    gapCut.chop(10); // size field still names the whole file
    QByteArray rowsCut = Bmp24(0);
    // This cuts off one whole row, and the size field is then corrected, so only the missing
    // pixels give the damage away.
    rowsCut.chop(12);
    Put32(rowsCut, 2, quint32(rowsCut.size()));
    QByteArray hugeHeader = Bmp24(0);
    // Just below the limit of a signed 32-bit number and far beyond the 78 bytes of the file.
    Put32(hugeHeader, 14, 0x7FFFFFF0);
    QByteArray notBmp = Bmp24(0);
    notBmp[0] = 'X';
    const Case cases[] = {
        {"empty", QByteArray()},
        {"headers cut short", Bmp24(0).left(40)},
        {"size field below data offset", sizeBelowOffset},
        {"size field beyond file", sizeBeyondFile},
        {"gap file cut short", gapCut},
        {"pixel rows cut short", rowsCut},
        {"header size beyond file", hugeHeader},
        {"no BM signature", notBmp},
    };
    for (const Case &c : cases) {
        TFixedBitmap bitmap;
        try {
            bitmap.LoadFromBytes(c.bytes);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EInvalidGraphic &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid")) << c.what;
        }
        EXPECT_TRUE(bitmap.Empty()) << c.what;
    }
}

TEST(FixedBitmap, MissingFileChangesNothingAndBmpFilesLoadThroughTheFormatTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The capital extension also shows that the format table finds its entry regardless of case.
    const QString path = dir.filePath(QStringLiteral("gap.BMP"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bmp24(16));
    f.close();

    TFixedBitmap bitmap;
    bitmap.LoadFromFile(path);
    ExpectBmp24Pixels(bitmap.Image());
    // A missing file raises nothing, and the picture loaded before stays.
    EXPECT_NO_THROW(bitmap.LoadFromFile(dir.filePath(QStringLiteral("missing.bmp"))));
    ExpectBmp24Pixels(bitmap.Image());

    RegisterFixedBitmap();
    const TPictureFormat *format = TPictureFormats::ForFile(path);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Description, QStringLiteral("Bitmaps"));
    EXPECT_TRUE(TPictureFormats::FileFilter().contains(QStringLiteral("Bitmaps (*.bmp)")));
    ExpectBmp24Pixels(TPictureFormats::Load(path));
    RegisterFixedBitmap(); // again: still one entry
    EXPECT_EQ(TPictureFormats::FileFilter().count(QStringLiteral("*.bmp")), 1);
}

TEST(FastBitmap, RowsAreAlignedAndPixelsAreBlueGreenRed)
{
    struct Case
    {
        int width, stride;
    };
    // The stride is three bytes a pixel rounded up to a multiple of 4: width 4 needs exactly 12,
    // width 5 needs 15 and gets 16.
    for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{128, 384}}) {
        QImage src(c.width, 3, QImage::Format_RGB32);
        src.fill(QColor(1, 2, 3));
        TFastBitmap fast(src);
        EXPECT_EQ(fast.Stride(), c.stride) << c.width;
        EXPECT_EQ(fast.Image().bytesPerLine(), c.stride) << c.width;
        EXPECT_EQ(fast.ScanLine(1) - fast.ScanLine(0), c.stride) << c.width;
        EXPECT_EQ(fast.ScanLine(2)[0], 3) << "blue first";
        EXPECT_EQ(fast.ScanLine(2)[2], 1) << "red third";
    }

    QImage src(5, 2, QImage::Format_RGB32);
    src.fill(Qt::white);
    TFastBitmap fast(src);
    EXPECT_EQ(MakeRGBTriple(0x11, 0x22, 0x33), 0x112233u);
    // Pixel 4 starts at byte 12 of its row. The top byte 0xFF is no part of the colour and must
    // not spill into the padding at byte 15.
    fast.SetPixel(4, 1, MakeRGBTriple(0x11, 0x22, 0x33) | 0xFF000000u);
    const std::uint8_t *row = fast.ScanLine(1);
    EXPECT_EQ(row[12], 0x33);
    EXPECT_EQ(row[13], 0x22);
    EXPECT_EQ(row[14], 0x11);
    EXPECT_EQ(row[15], 0x00) << "padding untouched";
    fast.SetPixel(5, 0, 0); // outside: ignored
    fast.SetPixel(-1, 0, 0);
    fast.SetPixel(0, 2, 0);
    EXPECT_EQ(fast.Image().pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(fast.Image().pixelColor(0, 1), QColor(Qt::white));

    QImage target(8, 4, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The painter must be finished before the target is read, hence the block.
        QPainter p(&target);
        fast.Draw(p, 2, 1);
    }
    // Pixel (4, 1) drawn at an offset of (2, 1) appears at (6, 2).
    EXPECT_EQ(target.pixelColor(6, 2), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::black));
}

} // namespace TestBitmaps
