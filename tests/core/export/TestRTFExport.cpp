// The RTF document writer and the metafile writer behind its pictures.
#include "core/export/UnitRTFExport.h"
#include "core/export/UnitWmfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace RTFExportTests {

QByteArray ReadRtf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A blob whose header states `words` 16-bit words, of `bytes` bytes.
QByteArray Blob(int bytes, std::uint32_t words)
{
    QByteArray b(bytes, '\x5a');
    for (int i = 0; i < 4; ++i)
        b[6 + i] = char((words >> (8 * i)) & 0xFF);
    return b;
}

struct TRecord
{
    std::uint32_t Words;
    std::uint16_t Function;
};

// Walks a metafile's records by their sizes, checking the header against them.
std::vector<TRecord> Records(const QByteArray &wmf)
{
    auto u16 = [&](qsizetype at) { return std::uint16_t(std::uint8_t(wmf[at]) | (std::uint8_t(wmf[at + 1]) << 8)); };
    auto u32 = [&](qsizetype at) { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); };
    std::vector<TRecord> out;
    EXPECT_EQ(u16(0), 1);
    EXPECT_EQ(u16(2), 9);
    EXPECT_EQ(u16(4), 0x0300);
    EXPECT_EQ(u32(6) * 2, std::uint32_t(wmf.size()));
    std::uint32_t largest = 0;
    for (qsizetype at = 18; at + 6 <= wmf.size();) {
        const TRecord r{u32(at), u16(at + 4)};
        EXPECT_GE(r.Words, 3u);
        out.push_back(r);
        largest = std::max(largest, r.Words);
        at += qsizetype(r.Words) * 2;
        if (r.Function == 0) {
            EXPECT_EQ(at, wmf.size());
            break;
        }
    }
    EXPECT_EQ(u32(12), largest);
    return out;
}

} // namespace RTFExportTests

using namespace RTFExportTests;

TEST(RTFExport, DocumentLinesForPortraitAndLandscapePages)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/r.rtf";
    TRTFExport rtf;
    rtf.BeginDocument(file);
    const QByteArray first = Blob(18, 9);
    rtf.AddPage(first, false, 210, 297);
    rtf.AddPage(Blob(41, 20), true, 297, 210);
    EXPECT_EQ(rtf.PageCount, 2);
    // A 41-byte picture gives two data lines of 80 and 2 digits.
    ASSERT_GE(rtf.Lines.size(), 9);
    EXPECT_EQ(rtf.Lines[6].size(), 80);
    EXPECT_EQ(rtf.Lines[7].size(), 2);
    rtf.EndDocument();

    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\*\\generator Tessaly 1.00;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20\r\n"
        "\\paperw11907\\paperh16840\\margl0\\margr0\\margt0\\margb0\r\n"
        "{\\pict\\wmetafile8\\picwgoal11907\\pichgoal16840 \r\n" +
        first.toHex() +
        "\r\n}\r\n\\par\r\n"
        "{\\f1\\fs20 \\sect}\r\n"
        "\\sectd\r\n"
        "\\lndscpsxn\r\n"
        "\\pgwsxn16840\\pghsxn11907\r\n"
        "{\\f1\\fs20\r\n"
        "{\\pict\\wmetafile8\\picwgoal16840\\pichgoal11907 \r\n" +
        Blob(41, 20).toHex().left(80) + "\r\n" + Blob(41, 20).toHex().mid(80) +
        "\r\n}\r\n\\par\r\n}\r\n"
        "}\r\n";
    EXPECT_EQ(ReadRtf(file), expected);
    EXPECT_EQ(TRTFExport::MmToTwips(210), 11907);
    EXPECT_EQ(TRTFExport::MmToTwips(297), 16840);
}

TEST(RTFExport, ShortMetafileAndTooManyPagesFail)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/r.rtf";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    {
        TRTFExport rtf;
        rtf.BeginDocument(file);
        try {
            rtf.AddPage(Blob(40, 21), false, 210, 297); // states 42 bytes
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Could not retrieve metafile data");
        }
        EXPECT_EQ(rtf.PageCount, 0);
    }
    EXPECT_EQ(ReadRtf(file), QByteArray("earlier"));

    // Past 32 MiB the page that crossed it is written, then the error; the
    // abandoned document never replaces the earlier file.
    TRTFExport rtf;
    rtf.BeginDocument(file);
    const QByteArray big = Blob(6 * 1024 * 1024, 3 * 1024 * 1024);
    int pages = 0;
    try {
        for (; pages < 10; ++pages)
            rtf.AddPage(big, false, 210, 297);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to create an RTF file, too many pages.");
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(rtf.PageCount, 2);
    EXPECT_GT(rtf.DocumentSize(), TRTFExport::MaxDocumentBytes);
    EXPECT_LT(rtf.DocumentSize(), TRTFExport::MaxDocumentBytes + 2 * big.size() + 100000);
}

// The document is only done when it stands under its name: a last write
// that fails is an error, and neither the document nor the file it was
// written into is left.
TEST(RTFExport, AFailedLastWriteIsReported)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/r.rtf";
    TRTFExport rtf;
    rtf.BeginDocument(file);
    rtf.AddPage(Blob(18, 9), false, 210, 297);
    // Something takes the name while the document is written.
    ASSERT_TRUE(QDir().mkdir(file));
    EXPECT_THROW(rtf.EndDocument(), Exception);
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

TEST(WmfWriter, RecordsAndObjectsAddUp)
{
    TWmfWriter wmf(2100, 2970);
    wmf.SetPen(Qt::black, 5);
    wmf.SetBrush(QColor(255, 0, 0));
    wmf.Rectangle(QRect(100, 100, 800, 400));
    wmf.SetPen(Qt::blue, 10, Qt::DashLine); // replaces the first pen: slot reused
    wmf.Ellipse(QRect(100, 600, 400, 300));
    wmf.SetFont("Arial", 80, true);
    wmf.SetTextColor(Qt::darkGreen);
    wmf.TextOut(100, 1000, "Dicke µm: 12,5"); // odd length, one byte per character
    wmf.Polygon(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(5, 9)}));
    QImage image(33, 7, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 3, qRgb(0, 0, 255));
    wmf.StretchDIBits(QRect(0, 2000, 2100, 500), image);
    const QByteArray bytes = wmf.Bytes();
    const auto records = Records(bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Function, 0);
    EXPECT_EQ(records[0].Function, 0x0103); // MM_ANISOTROPIC first, then the window
    EXPECT_EQ(records[2].Function, 0x020C);
    // Pen and brush, plus the new pen while it replaces the old; the font
    // then takes the old pen's freed slot.
    EXPECT_EQ(std::uint8_t(bytes[10]), 3);

    // A bitmap page: one StretchDIB record; a few colours go RLE8 with a palette.
    const QByteArray page = WmfFromImage(image, 2100, 2970);
    const auto pageRecords = Records(page);
    EXPECT_EQ(std::count_if(pageRecords.begin(), pageRecords.end(), [](const TRecord &r) { return r.Function == 0x0F43; }), 1);
    const QByteArray dib = ImageToDib(image);
    EXPECT_EQ(std::uint8_t(dib[14]), 8);  // bits
    EXPECT_EQ(std::uint8_t(dib[16]), 1);  // BI_RLE8
    EXPECT_EQ(std::uint8_t(dib[32]), 2);  // colours used
    QImage photo(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xFF));
    const QByteArray dib24 = ImageToDib(photo);
    EXPECT_EQ(std::uint8_t(dib24[14]), 24);
    EXPECT_EQ(dib24.size(), 40 + 64 * 64 * 3);
}

// Text records as readers of the format walk them: the character count, the
// characters padded to a whole word, then y and x; and the font's height
// negative, which readers take as the characters' own height rather than
// the cell's. (LibreOffice drawing such text is held by OfficeConversion.)
TEST(WmfWriter, TextOfOddLengthIsPaddedAndFontHeightIsTheCharacterHeight)
{
    TWmfWriter wmf(2100, 2970);
    wmf.SetFont("Arial", 80);
    wmf.TextOut(100, 200, "Odd");
    wmf.TextOut(300, 400, "Even");
    const QByteArray bytes = wmf.Bytes();
    Records(bytes); // the sizes add up
    auto u16 = [&](qsizetype at) { return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8)); };
    struct TText
    {
        std::uint32_t Words;
        QByteArray Text;
        std::int16_t Y, X;
    };
    std::vector<TText> texts;
    std::int16_t fontHeight = 0;
    for (qsizetype at = 18; at + 6 <= bytes.size();) {
        const std::uint32_t words = std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16);
        const std::uint16_t function = u16(at + 4);
        if (function == 0x02FB)
            fontHeight = std::int16_t(u16(at + 6));
        if (function == 0x0521) {
            const std::uint16_t count = u16(at + 6);
            const qsizetype after = at + 8 + ((count + 1) / 2) * 2;
            texts.push_back({words, bytes.mid(at + 8, count), std::int16_t(u16(after)), std::int16_t(u16(after + 2))});
        }
        if (function == 0 || words < 3)
            break;
        at += qsizetype(words) * 2;
    }
    EXPECT_EQ(fontHeight, -80);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Words, 8u); // header 3, count 1, "Odd" and a pad 2, y and x 2
    EXPECT_EQ(texts[0].Text, QByteArray("Odd"));
    EXPECT_EQ(texts[0].Y, 200);
    EXPECT_EQ(texts[0].X, 100);
    EXPECT_EQ(texts[1].Words, 8u);
    EXPECT_EQ(texts[1].Text, QByteArray("Even"));
    EXPECT_EQ(texts[1].Y, 400);
    EXPECT_EQ(texts[1].X, 300);
}
