/*
 * Checks the stored text form of pictures and the holder that keeps a bitmap, JPEG or metafile. A
 * picture travels as one kind byte followed by its file bytes; for storage a 4-byte little-endian
 * length goes in front, and the whole is compressed with zlib and written as Base64 in lines of
 * 76. Helpers build small pictures and broken streams by hand, so encoder and decoder are also
 * tested apart from each other. The holder tests then check that bytes come back unchanged, that a
 * failed load keeps the old picture, and that copies are independent.
 */
#include "platform/UnitFileErrors.h"
#include "core/pictures/UnitVostGraphic.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <zlib.h>

#include <limits>

namespace TestVostGraphic {

// Uses EXPECT_TRUE because a function that returns a value cannot contain an ASSERT. Callers keep
// the returned bytes as the reference that the holder has to give back unchanged.
QByteArray ImageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QImage TwoColours(int w, int h)
{
    // Left half red, right half blue.
    QImage image(w, h, QImage::Format_RGB32);
    // With an odd width the extra column is blue: for 7 columns w / 2 is 3, so 3 are red and 4
    // blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// Lowest byte first. The cast to unsigned keeps the shifts well defined for negative values: -5
// becomes FB FF FF FF.
QByteArray Le32(qint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Le16(qint16 v)
{
    QByteArray b;
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((static_cast<quint16>(v) >> 8) & 0xFF);
    return b;
}

// The header record of an enhanced metafile with a frame of 50.8 x 25.4 mm
// (192 x 96 pixels at 96 dpi), then an end-of-file record.
QByteArray SmallEmf()
{
    QByteArray b;
    b += Le32(1) + Le32(88);                                  // EMR_HEADER, size
    b += Le32(0) + Le32(0) + Le32(191) + Le32(95);            // bounds (pixels)
    b += Le32(0) + Le32(0) + Le32(5080) + Le32(2540);         // frame (0.01 mm)
    b += Le32(0x464D4520) + Le32(0x10000) + Le32(108) + Le32(2);
    b += Le16(0) + Le16(0) + Le32(0) + Le32(0) + Le32(0);     // handles, reserved, descr
    b += Le32(0);                                             // palette entries
    b += Le32(1920) + Le32(1080) + Le32(508) + Le32(286);     // device, millimetres
    b += Le32(14) + Le32(20) + Le32(0) + Le32(16) + Le32(20); // EMR_EOF
    return b;
}

// A placeable Windows metafile: 2 x 1 inches at 1440 units per inch.
QByteArray SmallWmf()
{
    // The cast is needed because this key is larger than a signed 32-bit number can hold; the
    // bytes written are the same.
    QByteArray b = Le32(static_cast<qint32>(0x9AC6CDD7u)) + Le16(0);
    // The box is 2880 by 1440 units at 1440 units per inch, so 2 by 1 inches, or the 192 by 96
    // pixels at 96 dpi expected below.
    b += Le16(0) + Le16(0) + Le16(2880) + Le16(1440) + Le16(1440) + Le32(0) + Le16(0);
    // Sizes in this header are counted in 16-bit words: 9 for the header and 3 for the end record
    // make the 12 given as file size.
    b += Le16(1) + Le16(9) + Le16(0x300) + Le32(12) + Le16(0) + Le32(3) + Le16(0); // header
    b += Le32(3) + Le16(0);                                                        // EOF record
    return b;
}

// Undoes Base64 and zlib without DecodeGraphicText, so the encoder's output is checked on its own.
// The buffer is fixed at 64 KB and uncompress fails on anything larger, so use this for small
// texts only.
QByteArray Inflated(const QString &stored)
{
    const QByteArray z = QByteArray::fromBase64(stored.toLatin1());
    QByteArray out(1 << 16, '\0');
    // Goes in as the room available and comes back as the number of bytes written, which the
    // truncate below relies on.
    uLongf len = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &len,
                         reinterpret_cast<const Bytef *>(z.constData()), static_cast<uLong>(z.size())),
              Z_OK);
    out.truncate(static_cast<qsizetype>(len));
    return out;
}

// Builds a stored text without EncodeGraphicText. The caller supplies the length prefix itself and
// can therefore make it wrong. No line breaks are added.
QString StoredOf(const QByteArray &plain)
{
    uLongf zlen = compressBound(static_cast<uLong>(plain.size()));
    QByteArray z(static_cast<qsizetype>(zlen), '\0');
    compress2(reinterpret_cast<Bytef *>(z.data()), &zlen, reinterpret_cast<const Bytef *>(plain.constData()),
              static_cast<uLong>(plain.size()), 9);
    // compressBound gives the worst case; compress2 has since set zlen to the real size, and the
    // unused tail must not reach the Base64.
    z.truncate(static_cast<qsizetype>(zlen));
    return QString::fromLatin1(z.toBase64());
}

TEST(GraphicText, LengthPrefixedZlibStreamInBase64)
{
    const QString stored = EncodeGraphicText("abc");
    // The explicit 7 is needed because the data holds zero bytes, where a plain literal would end.
    // The literal is split because "abc" would otherwise be read as more hex digits.
    EXPECT_EQ(Inflated(stored), QByteArray("\x03\x00\x00\x00" "abc", 7));
    const QByteArray z = QByteArray::fromBase64(stored.toLatin1());
    ASSERT_GE(z.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78); // zlib header
    EXPECT_EQ(static_cast<unsigned char>(z[1]), 0xDA); // level 9
    EXPECT_EQ(DecodeGraphicText(stored), "abc");

    // The empty text still stores its length.
    const QString empty = EncodeGraphicText(QByteArray());
    EXPECT_FALSE(empty.isEmpty());
    // Four zero bytes are the length 0 with nothing after it.
    EXPECT_EQ(Inflated(empty), QByteArray(4, '\0'));
    EXPECT_EQ(DecodeGraphicText(empty), QByteArray());

    // Binary content with every byte value round-trips.
    QByteArray all;
    // 7 and 256 share no factor, so each run of 256 steps passes through every byte value once; 40
    // runs give 10240 bytes.
    for (int i = 0; i < 256 * 40; ++i)
        all += static_cast<char>(i * 7 % 256);
    EXPECT_EQ(DecodeGraphicText(EncodeGraphicText(all)), all);
}

TEST(GraphicText, LineBreakAfterEveryFullLineOfSeventySix)
{
    // Incompressible texts of growing length until the Base64 is exactly 76
    // and exactly 80 characters long.
    QRandomGenerator rng(7);
    // These record that the wanted lengths really came up. Otherwise the checks inside the ifs
    // could be skipped without anyone noticing.
    bool saw76 = false, saw80 = false, sawLong = false;
    // Base64 turns each 3 bytes into 4 characters, so 76 characters stand for 55 to 57 compressed
    // bytes and 80 for 58 to 60. Raising n by one at a time makes the stream pass through both.
    for (int n = 1; n < 400; ++n) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>(rng.bounded(256));
        const QString stored = EncodeGraphicText(text);
        const QString bare = QString(stored).remove(QStringLiteral("\r\n"));
        EXPECT_EQ(DecodeGraphicText(stored), text);
        const QStringList lines = stored.split(QStringLiteral("\r\n"));
        // The last piece is left out: it is the unfinished line, or empty if the text ends with a
        // break.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), 76) << n;
        // A full last line gets its break as well, so a text of exactly 76 characters ends with
        // one.
        if (bare.size() % 76 == 0)
            EXPECT_TRUE(stored.endsWith(QStringLiteral("\r\n"))) << n;
        else
            EXPECT_FALSE(stored.endsWith(QStringLiteral("\r\n"))) << n;
        if (bare.size() == 76) {
            saw76 = true;
            EXPECT_EQ(stored, bare + u"\r\n");
        }
        if (bare.size() == 80) {
            saw80 = true;
            EXPECT_EQ(stored, bare.left(76) + u"\r\n" + bare.mid(76));
        }
        // More than three pieces means at least three line breaks in one text.
        sawLong = sawLong || lines.size() > 3;
    }
    EXPECT_TRUE(saw76 && saw80 && sawLong);
}

TEST(GraphicText, DecodingSkipsLineBreaksBlanksAndStrangers)
{
    QByteArray text;
    // The first 251 bytes are all different, so the text cannot shrink to a single line; the
    // ASSERT below makes sure that a break is there to be skipped.
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>(i % 251);
    const QString stored = EncodeGraphicText(text);
    ASSERT_TRUE(stored.contains(QStringLiteral("\r\n")));
    QString spaced;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        spaced += stored[i];
        // Puts blanks, breaks and a '*', which is no Base64 character, after indexes 0, 9, 18 and
        // so on, with no regard to groups of four characters.
        if (i % 9 == 0)
            spaced += QStringLiteral(" \n\t*");
    }
    const QString variants[] = {QString(stored).remove(QStringLiteral("\r\n")), spaced,
                                u"  \r\n" + stored + u"\r\n\r\n"};
    for (const QString &v : variants)
        EXPECT_EQ(DecodeGraphicText(v), text);
}

TEST(GraphicText, BadStoredTextsDecodeToNothing)
{
    const QString good = EncodeGraphicText("picture bytes");
    // Each case must give an empty result without an exception. A caller therefore cannot tell a
    // damaged text from a stored empty one.
    const QString cases[] = {
        QString(),
        QStringLiteral("not base64 at all!"),
        StoredOf(Le32(0) + "abc"),                  // length 0
        StoredOf(Le32(-5) + "abc"),                 // negative length
        StoredOf(Le32(100) + "abc"),                // fewer bytes than the length
        StoredOf("ab"),                             // fewer than 4 bytes
        QString::fromLatin1(QByteArray("\x01\x02\x03\x04\x05\x06").toBase64()), // not zlib
        good.left(good.size() / 2),                 // cut short
        QStringLiteral("===="),
    };
    for (const QString &c : cases)
        EXPECT_EQ(DecodeGraphicText(c), QByteArray()) << c.toStdString();

    // A forged length far beyond the data does not make it read on.
    EXPECT_EQ(DecodeGraphicText(StoredOf(Le32(std::numeric_limits<qint32>::max()) + QByteArray(1000, 'x'))),
              QByteArray());
}

// The declared length is checked against what the compressed bytes can give
// (at most 1032 bytes each) and a cap before anything is allocated for it;
// a real stream at the best ratio deflate reaches still decodes.
TEST(GraphicText, DeclaredLengthsBeyondTheCompressedBytesAreRefused)
{
    // Zeros compress about as well as deflate allows, so 4 MB end up near the limit of 1032 to 1.
    // A tighter limit would refuse this genuine stream.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QString stored = EncodeGraphicText(zeros);
    EXPECT_EQ(DecodeGraphicText(stored), zeros);

    struct Case { const char *what; QByteArray plain; };
    // In the second case 80000 bytes would need at least 78 compressed bytes (80000 / 1032 is
    // about 77.5), but the 44 bytes put in cannot take that many even if stored uncompressed.
    const Case cases[] = {
        {"a gigabyte from a few bytes", Le32(1 << 30) + QByteArray(64, 'x')},
        {"two thousand times the stream", Le32(2000 * 40) + QByteArray(40, 'x')},
        {"past the cap", Le32(std::numeric_limits<qint32>::max()) + QByteArray(3 * 1024 * 1024, '\0')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeGraphicText(StoredOf(c.plain)), QByteArray()) << c.what;
}

TEST(VostGraphic, NewHolderIsKindZeroWithoutPicture)
{
    TVostGraphic g;
    EXPECT_EQ(g.Kind(), 0);
    EXPECT_FALSE(g.HasPicture());
    // Even without a picture the text has its kind byte, so it is not empty.
    EXPECT_EQ(g.SaveToText(), QByteArray(1, '\0'));
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_EQ(g.GetHeight(), 0);
    EXPECT_TRUE(g.Image().isNull());
}

TEST(VostGraphic, PictureTextsRoundTripByteForByte)
{
    struct Case { const char *what; std::uint8_t kind; QByteArray bytes; int width; int height; };
    // Both metafile formats share kind 2, so what sets them apart is in the picture bytes.
    const Case cases[] = {
        {"bitmap", 0, ImageBytes(TwoColours(7, 5), "BMP"), 7, 5},
        {"jpeg", 1, ImageBytes(TwoColours(16, 8), "JPEG"), 16, 8},
        {"emf", 2, SmallEmf(), 192, 96},
        {"wmf", 2, SmallWmf(), 192, 96},
    };
    for (const auto &c : cases) {
        // The cast puts the kind in front as one raw byte; 1 is the byte 0x01 and not the
        // character '1'.
        const QByteArray text = static_cast<char>(c.kind) + c.bytes;
        TVostGraphic g;
        g.LoadFromText(text);
        EXPECT_EQ(g.Kind(), c.kind) << c.what;
        EXPECT_TRUE(g.HasPicture()) << c.what;
        // The original bytes must be kept and handed out again. Encoding the JPEG anew on each
        // save would change it and lose quality.
        EXPECT_EQ(g.SaveToText(), text) << c.what;
        EXPECT_EQ(g.GetWidth(), c.width) << c.what;
        EXPECT_EQ(g.GetHeight(), c.height) << c.what;
        EXPECT_EQ(g.IsMetafile(), c.kind == 2) << c.what;

        // Through the stored form of a batch file and back.
        TVostGraphic back;
        back.LoadFromText(DecodeGraphicText(EncodeGraphicText(g.SaveToText())));
        EXPECT_EQ(back.SaveToText(), text) << c.what;

        // The kind byte alone: that kind, no picture.
        TVostGraphic bare;
        // Not the same as an empty text, which sets the kind back to 0.
        bare.LoadFromText(QByteArray(1, static_cast<char>(c.kind)));
        EXPECT_EQ(bare.Kind(), c.kind);
        EXPECT_FALSE(bare.HasPicture());
        EXPECT_EQ(bare.GetWidth(), 0);
    }
}

TEST(VostGraphic, InvalidPictureBytesRaiseAndKeepTheOldPicture)
{
    const QByteArray jpeg = ImageBytes(TwoColours(16, 8), "JPEG");
    struct Case { const char *what; QByteArray text; };
    // The kind byte and the content have to agree: a good JPEG marked as bitmap is refused just
    // like junk, and so is a kind outside 0 to 2.
    const Case cases[] = {
        {"bitmap junk", QByteArray(1, '\0') + "BMnot really a bitmap"},
        {"jpeg junk", QByteArray(1, '\1') + "\xFF\xD8\xFF junk"},
        {"bitmap as jpeg", QByteArray(1, '\1') + ImageBytes(TwoColours(4, 4), "BMP")},
        {"jpeg as bitmap", QByteArray(1, '\0') + jpeg},
        {"metafile junk", QByteArray(1, '\2') + QByteArray(200, 'x')},
        {"unknown kind", QByteArray(1, '\7') + jpeg},
    };
    for (const auto &c : cases) {
        TVostGraphic g;
        // Starts from a good JPEG so that a failed load has something to damage. Both kind and
        // bytes must be as before, so neither may be replaced until the new bytes have been
        // checked.
        g.LoadFromText(QByteArray(1, '\1') + jpeg);
        EXPECT_THROW(g.LoadFromText(c.text), EInvalidGraphic) << c.what;
        EXPECT_EQ(g.Kind(), 1) << c.what;
        EXPECT_EQ(g.SaveToText(), QByteArray(1, '\1') + jpeg) << c.what;
    }
}

TEST(VostGraphic, EmptyTextRemovesThePicture)
{
    TVostGraphic g;
    g.LoadFromText(QByteArray(1, '\1') + ImageBytes(TwoColours(16, 8), "JPEG"));
    ASSERT_EQ(g.GetWidth(), 16);
    g.LoadFromText(QByteArray());
    EXPECT_FALSE(g.HasPicture());
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_EQ(g.GetHeight(), 0);
    // The kind has gone from 1 back to 0 together with the picture.
    EXPECT_EQ(g.SaveToText(), QByteArray(1, '\0'));
}

TEST(VostGraphic, AssignCopiesKindAndPictureAndNothingElse)
{
    const QByteArray bmp = ImageBytes(TwoColours(7, 5), "BMP");
    const QByteArray jpeg = ImageBytes(TwoColours(16, 8), "JPEG");
    TVostGraphic source;
    source.LoadFromText(QByteArray(1, '\1') + jpeg);
    TVostGraphic target;
    target.Assign(source);
    EXPECT_EQ(target.Kind(), 1);
    EXPECT_EQ(target.SaveToText(), source.SaveToText());
    // Loads something else into the source to show that the target has a picture of its own.
    source.LoadFromText(QByteArray(1, '\0') + bmp);
    EXPECT_EQ(target.SaveToText(), QByteArray(1, '\1') + jpeg) << "the copy must not follow its source";

    // A source without a picture of its kind removes that image only.
    TVostGraphic holder;
    holder.LoadFromText(QByteArray(1, '\0') + bmp);
    TVostGraphic emptyJpeg;
    emptyJpeg.LoadJpegFromBytes(QByteArray());
    // The holder keeps an image per kind. This copy sets the kind to 1 and clears the JPEG, but
    // the bitmap loaded before remains. HasPicture asks for the current kind and says no, while
    // the width still comes from the 7 pixel bitmap.
    holder.Assign(emptyJpeg);
    EXPECT_EQ(holder.Kind(), 1);
    EXPECT_FALSE(holder.HasPicture());
    EXPECT_EQ(holder.SaveToText(), QByteArray(1, '\1'));
    EXPECT_TRUE(holder.HasPictureContainer()); // the bitmap stays, unused
    EXPECT_EQ(holder.GetWidth(), 7);

    TVostGraphic none;
    // This source has kind 0 and no picture, so now the bitmap is the image removed and nothing is
    // left in the holder.
    holder.Assign(none);
    EXPECT_EQ(holder.Kind(), 0);
    EXPECT_FALSE(holder.HasPictureContainer());

    holder.Assign(holder); // itself: nothing changes
    EXPECT_EQ(holder.Kind(), 0);

    // A persistent object of another type, to reach the branch of Assign that refuses foreign
    // sources.
    class TOther : public TPersistent
    {
    public:
        void Assign(const TPersistent &) override {}
    } other;
    try {
        holder.Assign(other);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "Cannot assign object to VostGraphic");
    }
}

TEST(VostGraphic, LoadFromFilePicksTheKindByExtension)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope on return, so its bytes are on disk before the
    // path is used for loading.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QByteArray jpeg = ImageBytes(TwoColours(16, 8), "JPEG");
    const QByteArray bmp = ImageBytes(TwoColours(7, 5), "BMP");
    // keepsBytes is false for a format that is converted on loading. The PNG ends up as kind 0,
    // and its bytes then start with the bitmap mark "BM" instead of being those of the file.
    struct Case { QString name; QByteArray bytes; std::uint8_t kind; int width; bool keepsBytes; };
    const Case cases[] = {
        {QStringLiteral("photo.JPG"), jpeg, 1, 16, true},
        {QStringLiteral("photo.jpg"), jpeg, 1, 16, true},
        {QStringLiteral("plan.bmp"), bmp, 0, 7, true},
        {QStringLiteral("plan.emf"), SmallEmf(), 2, 192, true},
        {QStringLiteral("plan.WMF"), SmallWmf(), 2, 192, true},
        {QStringLiteral("shot.png"), ImageBytes(TwoColours(6, 3), "PNG"), 0, 6, false},
    };
    for (const auto &c : cases) {
        TVostGraphic g;
        g.LoadFromFile(write(c.name, c.bytes));
        EXPECT_EQ(g.Kind(), c.kind) << c.name.toStdString();
        EXPECT_EQ(g.GetWidth(), c.width) << c.name.toStdString();
        // mid(1) skips the kind byte.
        if (c.keepsBytes)
            EXPECT_EQ(g.SaveToText().mid(1), c.bytes) << c.name.toStdString();
        else
            EXPECT_TRUE(g.SaveToText().mid(1).startsWith("BM")) << c.name.toStdString();
    }
    TVostGraphic g;
    // A file that cannot be opened and a file with unusable content raise different exceptions, so
    // a caller can tell them apart.
    EXPECT_THROW(g.LoadFromFile(dir.filePath(QStringLiteral("missing.jpg"))), EFOpenError);
    EXPECT_THROW(g.LoadFromFile(write(QStringLiteral("bad.bmp"), "garbage")), EInvalidGraphic);
    EXPECT_THROW(g.LoadFromFile(write(QStringLiteral("notes.txt"), "plain text")), EInvalidGraphic);
    // The extension picks the kind, but the content must still match it: bitmap bytes under an
    // .emf name are refused.
    EXPECT_THROW(g.LoadFromFile(write(QStringLiteral("fake.emf"), bmp)), EInvalidGraphic);
}

TEST(VostGraphic, JpegFromStreamAcceptsAnEmptyStream)
{
    TVostGraphic g;
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // An empty stream is no error. It sets the kind to JPEG and leaves the holder without a
    // picture.
    EXPECT_NO_THROW(g.LoadJpegFromStream(empty));
    EXPECT_EQ(g.Kind(), 1);
    EXPECT_FALSE(g.HasPicture());
    EXPECT_EQ(g.SaveToText(), QByteArray(1, '\1'));

    QByteArray jpeg = ImageBytes(TwoColours(16, 8), "JPEG");
    // The buffer reads straight from this array, so jpeg must live as long as the stream.
    QBuffer stream(&jpeg);
    stream.open(QIODevice::ReadOnly);
    g.LoadJpegFromStream(stream);
    EXPECT_EQ(g.GetWidth(), 16);
    EXPECT_EQ(g.SaveToText(), QByteArray(1, '\1') + jpeg);
}

TEST(VostGraphic, CreateBitmapStretchesThePicture)
{
    TVostGraphic g;
    g.LoadFromText(QByteArray(1, '\0') + ImageBytes(TwoColours(2, 1), "BMP"));
    // Each of the two source pixels covers 20 columns. The samples at 2 and 37 are far from the
    // border at column 20, where smoothing could mix the colours.
    const QImage big = g.CreateBitmap(40, 20);
    ASSERT_EQ(big.size(), QSize(40, 20));
    EXPECT_EQ(QColor(big.pixel(2, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(big.pixel(37, 10)), QColor(Qt::blue));

    // JPEG decodes on demand; colours survive the compression roughly.
    g.LoadFromText(QByteArray(1, '\1') + ImageBytes(TwoColours(32, 16), "JPEG"));
    const QImage fromJpeg = g.CreateBitmap(64, 32);
    // The border is at column 32 here. A limit of 200 is used because JPEG does not give back
    // exactly 255.
    EXPECT_GT(qRed(fromJpeg.pixel(4, 16)), 200);
    EXPECT_GT(qBlue(fromJpeg.pixel(60, 16)), 200);

    // Nothing to draw: a blank bitmap.
    TVostGraphic none;
    const QImage blank = none.CreateBitmap(5, 5);
    EXPECT_EQ(QColor(blank.pixel(2, 2)), QColor(Qt::white));
    TVostGraphic meta;
    meta.LoadFromText(QByteArray(1, '\2') + SmallEmf());
    // For a metafile only the size of the result is checked, not what is drawn in it.
    EXPECT_EQ(meta.CreateBitmap(5, 5).size(), QSize(5, 5));
}

} // namespace TestVostGraphic
