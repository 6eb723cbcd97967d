/*
 * Keeps a picture as its file bytes, checks them against their kind on the way in, and turns them
 * into pixels or a drawing on request. The holder has two slots, one for a JPEG and one shared by
 * bitmaps and metafiles, and FKind tells which of them is saved, copied and preferred for showing.
 * The TImage builders throw on bad bytes before a slot is touched, so a failed load leaves the old
 * picture in place. EncodeGraphicText and DecodeGraphicText convert a picture text to its stored
 * form and back; a failed decode gives an empty text, which LoadFromText takes as an empty holder.
 */
#include "core/pictures/UnitVostGraphic.h"
#include "core/pictures/UnitMetafilePainter.h"

#include "platform/UnitFileErrors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace VostGraphicImpl {

// Putting the value together byte by byte works for any alignment and host byte order. The caller
// must have checked that four bytes are there.
quint32 ReadU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

qint32 ReadI32(const char *p) { return static_cast<qint32>(ReadU32(p)); }

qint16 ReadI16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<qint16>(quint16(u[0]) | quint16(u[1]) << 8);
}

quint16 ReadU16(const char *p) { return static_cast<quint16>(ReadI16(p)); }

constexpr double ScreenDpi = 96.0;

// Size in screen pixels of an enhanced metafile (frame in 0.01 mm) or a
// placeable Windows metafile (bounding box in its own units per inch).
// Invalid size: not a metafile.
QSize MetafileSize(const QByteArray &b)
{
    // The length is tested first, since the reads below go as far as offset 43.
    if (b.size() >= 88 && ReadU32(b.constData()) == 1 && ReadU32(b.constData() + 40) == 0x464D4520u) {
        const qint32 left = ReadI32(b.constData() + 24), top = ReadI32(b.constData() + 28);
        const qint32 right = ReadI32(b.constData() + 32), bottom = ReadI32(b.constData() + 36);
        // 2540 hundredths of a millimetre make an inch, so a frame 10000 wide gives 378 pixels.
        // The differences are taken as doubles because two extreme 32-bit edges could overflow an
        // integer; the absolute value accepts a frame with swapped edges.
        const auto px = [](double hundredthsMm) {
            return static_cast<int>(std::lround(std::abs(hundredthsMm) * ScreenDpi / 2540.0));
        };
        return QSize(px(double(right) - left), px(double(bottom) - top));
    }
    if (b.size() >= 22 && ReadU32(b.constData()) == 0x9AC6CDD7u) {
        const qint16 left = ReadI16(b.constData() + 6), top = ReadI16(b.constData() + 8);
        const qint16 right = ReadI16(b.constData() + 10), bottom = ReadI16(b.constData() + 12);
        quint16 inch = ReadU16(b.constData() + 14);
        // A zero here would be divided by below. With 1440 units to the inch, a box 720 units wide
        // counts as 48 pixels.
        if (inch == 0)
            inch = 1440;
        const auto px = [inch](int units) {
            return static_cast<int>(std::lround(std::abs(units) * ScreenDpi / inch));
        };
        return QSize(px(right - left), px(bottom - top));
    }
    // A default QSize is invalid, which FromMetafile turns into an exception. A WMF without the
    // placeable header ends here too.
    return QSize();
}

bool IsJpegData(const QByteArray &b)
{
    // The casts matter where char is signed: the byte 0xFF would then read as -1 and never match.
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8
           && static_cast<unsigned char>(b[2]) == 0xFF;
}

QByteArray ReadFileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error state is tested
    // before the bytes are accepted.
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    return bytes;
}

QByteArray ToBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace VostGraphicImpl

// One image as its file bytes; bitmaps and JPEGs decode on first look.
struct TVostGraphic::TImage
{
    // These bytes are what is saved and copied; Size and Decoded are derived from them.
    QByteArray Bytes;
    bool Metafile = false;
    QSize Size;
    mutable QImage Decoded;
    // Set before the attempt, so bytes that fail to decode are not tried again at each look.
    mutable bool DecodeTried = false;

    // Decodes on the first call and keeps the result. A metafile is never decoded and gives a null
    // image, as does a JPEG whose header was readable but whose data is not.
    const QImage &Pixels() const
    {
        if (!DecodeTried && !Metafile) {
            DecodeTried = true;
            Decoded.loadFromData(Bytes);
        }
        return Decoded;
    }

    static std::unique_ptr<TImage> FromBitmap(const QByteArray &bytes)
    {
        auto img = std::make_unique<TImage>();
        // A bitmap is checked by decoding it in full. The result is kept and DecodeTried set, so
        // Pixels does not repeat the work.
        if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M' || !img->Decoded.loadFromData(bytes, "BMP"))
            throw EInvalidGraphic(LoadResString(SInvalidBitmap));
        img->Bytes = bytes;
        img->DecodeTried = true;
        img->Size = img->Decoded.size();
        return img;
    }

    static std::unique_ptr<TImage> FromJpeg(const QByteArray &bytes)
    {
        auto img = std::make_unique<TImage>();
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "JPEG");
        // The reader takes the size from the header, so loading a JPEG does not decode its pixels.
        const QSize size = reader.size();
        if (!VostGraphicImpl::IsJpegData(bytes) || !size.isValid())
            throw EInvalidGraphic(LoadResString(SInvalidJpeg));
        img->Bytes = bytes;
        img->Size = size;
        return img;
    }

    static std::unique_ptr<TImage> FromMetafile(const QByteArray &bytes)
    {
        // Just the header is examined here; whether the records can be drawn is settled by
        // DrawMetafile at drawing time.
        const QSize size = VostGraphicImpl::MetafileSize(bytes);
        if (!size.isValid())
            throw EInvalidGraphic(LoadResString(SInvalidMetafile));
        auto img = std::make_unique<TImage>();
        img->Bytes = bytes;
        img->Metafile = true;
        img->Size = size;
        return img;
    }
};

// Defined here and not in the header because the unique_ptr members need the complete TImage to
// delete it.
TVostGraphic::TVostGraphic() = default;
TVostGraphic::~TVostGraphic() = default;

const TVostGraphic::TImage *TVostGraphic::Shown() const
{
    // With kind JPEG but no JPEG loaded, the other slot is shown. HasPicture and SaveToText do not
    // fall back this way, so they report no picture in that state while GetWidth gives the
    // bitmap's width.
    if (FKind == KindJpeg && FJpeg)
        return FJpeg.get();
    return FPicture.get();
}

bool TVostGraphic::HasPicture() const { return FKind == KindJpeg ? FJpeg != nullptr : FPicture != nullptr; }
// Looks at the shared slot whatever the kind, so a metafile still held there counts even while a
// JPEG is shown.
bool TVostGraphic::IsMetafile() const { return FPicture && FPicture->Metafile; }

void TVostGraphic::Clear()
{
    FJpeg.reset();
    FPicture.reset();
    FKind = KindBitmap;
}

void TVostGraphic::LoadFromFile(const QString &fileName)
{
    using namespace VostGraphicImpl;
    // The extension picks the builder, which then checks the content: a PNG named .jpg raises
    // EInvalidGraphic.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const QByteArray bytes = ReadFileBytes(fileName);
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe" || ext == u"jfif") {
        // The builder runs before the slot and the kind change. The slot not used by the new kind
        // keeps what it held.
        FJpeg = TImage::FromJpeg(bytes);
        FKind = KindJpeg;
    } else if (ext == u"bmp") {
        FPicture = TImage::FromBitmap(bytes);
        FKind = KindBitmap;
    } else if (ext == u"emf" || ext == u"wmf") {
        FPicture = TImage::FromMetafile(bytes);
        FKind = KindMetafile;
    } else {
        // Any other format Qt reads becomes a bitmap, so that what is stored
        // always matches its kind.
        QImage image;
        if (!image.loadFromData(bytes))
            throw EInvalidGraphic(LoadResString(SUnknownPictureFormat).arg(fileName));
        // The picture is written anew as BMP, so here the file's original bytes are not the ones
        // kept.
        FPicture = TImage::FromBitmap(ToBmp(image));
        FKind = KindBitmap;
    }
}

void TVostGraphic::LoadJpegFromStream(QIODevice &stream) { LoadJpegFromBytes(stream.readAll()); }

void TVostGraphic::LoadJpegFromBytes(const QByteArray &bytes)
{
    FJpeg = bytes.isEmpty() ? nullptr : TImage::FromJpeg(bytes);
    FKind = KindJpeg;
}

void TVostGraphic::Assign(const TPersistent &source)
{
    const auto *other = dynamic_cast<const TVostGraphic *>(&source);
    if (!other)
        throw EConvertError(LoadResString(SCannotAssignVostGraphic));
    if (other == this)
        return;
    FKind = other->FKind;
    // References to the slot of the copied kind on both sides; the other slot of this holder is
    // left alone.
    const std::unique_ptr<TImage> &from = FKind == KindJpeg ? other->FJpeg : other->FPicture;
    std::unique_ptr<TImage> &to = FKind == KindJpeg ? FJpeg : FPicture;
    // A copy of the bytes: QByteArray detaches on write, so nothing is shared
    // in effect; the decoded image is made again on demand.
    if (from && !from->Bytes.isEmpty()) {
        auto copy = std::make_unique<TImage>();
        copy->Bytes = from->Bytes;
        // The flag has to go along with the bytes, as Draw relies on it to choose between the
        // metafile painter and a decoded image.
        copy->Metafile = from->Metafile;
        copy->Size = from->Size;
        to = std::move(copy);
    } else {
        to.reset();
    }
}

QByteArray TVostGraphic::SaveToText() const
{
    // The kind is stored as a raw byte of value 0 to 2, not as a digit character.
    QByteArray text(1, static_cast<char>(FKind));
    const std::unique_ptr<TImage> &image = FKind == KindJpeg ? FJpeg : FPicture;
    if (image)
        text += image->Bytes;
    return text;
}

void TVostGraphic::LoadFromText(const QByteArray &text)
{
    if (text.isEmpty()) {
        Clear();
        return;
    }
    const auto kind = static_cast<std::uint8_t>(text[0]);
    // Higher kinds are refused here, which is why the default branch below can stand for
    // metafiles.
    if (kind > KindMetafile)
        throw EInvalidGraphic(LoadResString(SUnknownPictureKind).arg(kind));
    const QByteArray bytes = text.mid(1);
    std::unique_ptr<TImage> image;
    // A kind byte alone is valid: the text with the single byte 1 gives a holder of kind JPEG
    // without a picture.
    if (!bytes.isEmpty()) {
        switch (kind) {
        case KindBitmap: image = TImage::FromBitmap(bytes); break;
        case KindJpeg: image = TImage::FromJpeg(bytes); break;
        default: image = TImage::FromMetafile(bytes); break;
        }
    }
    // Replaced only once the new picture is known good.
    FJpeg.reset();
    FPicture.reset();
    FKind = kind;
    (kind == KindJpeg ? FJpeg : FPicture) = std::move(image);
}

int TVostGraphic::GetWidth() const
{
    const TImage *image = Shown();
    return image ? image->Size.width() : 0;
}

int TVostGraphic::GetHeight() const
{
    const TImage *image = Shown();
    return image ? image->Size.height() : 0;
}

QImage TVostGraphic::Image() const
{
    const TImage *image = Shown();
    return image ? image->Pixels() : QImage();
}

QImage TVostGraphic::CreateBitmap(int width, int height) const
{
    QImage bitmap(qMax(width, 0), qMax(height, 0), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // A zero or negative width or height gives a null image, on which a painter cannot begin.
    if (!bitmap.isNull()) {
        QPainter painter(&bitmap);
        Draw(painter, QRectF(0, 0, width, height));
    }
    return bitmap;
}

void TVostGraphic::Draw(QPainter &painter, const QRectF &rect) const
{
    // Metafiles are taken out first because Image gives null for them. The result of DrawMetafile
    // is not needed: on failure it has already drawn the frame.
    if (const TImage *shown = Shown(); shown && shown->Metafile) {
        DrawMetafile(painter, shown->Bytes, rect);
        return;
    }
    const QImage image = Image();
    if (!image.isNull())
        painter.drawImage(rect, image);
}

// ---------------------------------------------------------------------------
// Stored form

namespace VostGraphicImpl {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its six bits, so 'b' is 27 and '0' is 52. Everything else, including '=' and
// line breaks, gives -1.
int Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Used to test a stated length: 100 compressed bytes allow 103200 bytes out, so a text length
// above 103196 is refused.
constexpr qint64 MaxDeflateRatio = 1032;
constexpr qint32 MaxPictureTextBytes = 256 * 1024 * 1024;

// Inflates until `wanted` bytes are out or the stream ends. False on a zlib
// error; stopping early keeps a forged length from inflating a huge stream
// past the bytes anybody reads.
bool Inflate(const QByteArray &in, qint64 wanted, QByteArray &out)
{
    // Zeroed fields make zlib use its own allocator, and inflateInit expects them set before the
    // call.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char chunk[65536];
    int rc = Z_OK;
    // Output is added in whole chunks, so out may end up longer than wanted: asking for 4 bytes
    // can give up to 65536. Callers must cut the result themselves.
    while (out.size() < wanted) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Appended before rc is examined, because the call that reports the stream's end can also
        // deliver its last bytes.
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK) {
            inflateEnd(&zs);
            return false;
        }
        // Room left in the chunk means that nothing more is pending. A cut-off stream thus returns
        // true with fewer bytes, so callers compare the size with what they asked for. A full
        // chunk goes round again even when no input is left.
        if (zs.avail_in == 0 && zs.avail_out != 0)
            break; // input used up before the stream's end
    }
    inflateEnd(&zs);
    return true;
}

} // namespace VostGraphicImpl

QString EncodeGraphicText(QByteArrayView text)
{
    using namespace VostGraphicImpl;
    // The length goes in front, lowest byte first: 300 is written as 2C 01 00 00.
    const auto n = static_cast<qint32>(text.size());
    QByteArray plain;
    plain.reserve(text.size() + 4);
    for (int i = 0; i < 4; ++i)
        plain += static_cast<char>((static_cast<quint32>(n) >> (8 * i)) & 0xFF);
    plain.append(text.data(), text.size());

    // compressBound gives the worst case for the buffer; compress2 then replaces zlen with the
    // length really used, and the array is cut to it.
    uLongf zlen = compressBound(static_cast<uLong>(plain.size()));
    QByteArray z(static_cast<qsizetype>(zlen), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(z.data()), &zlen, reinterpret_cast<const Bytef *>(plain.constData()),
                  static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return QString(); // only when memory runs out
    z.truncate(static_cast<qsizetype>(zlen));

    const QByteArray b64 = z.toBase64();
    QString out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += QLatin1StringView(b64.constData() + i, qMin<qsizetype>(76, b64.size() - i));
        // A line break follows full lines only: 100 characters give one break after the 76th and
        // none after the remaining 24.
        if (b64.size() - i >= 76)
            out += u"\r\n";
    }
    return out;
}

QByteArray DecodeGraphicText(QStringView stored)
{
    using namespace VostGraphicImpl;
    if (stored.isEmpty())
        return QByteArray();
    QByteArray z;
    z.reserve(stored.size() * 3 / 4 + 3);
    // The low bits of acc wait to be emitted; older bits run off the top without harm. For "QUI"
    // the values are 16, 20 and 8: after U, 12 bits are held and 1044 >> 4 gives byte 65; after I,
    // 10 bits are held and the next byte is 66.
    quint32 acc = 0;
    int bits = 0;
    for (QChar ch : stored) {
        if (ch == u'=')
            break;
        const int v = Base64Value(ch.unicode());
        if (v < 0)
            continue;
        acc = (acc << 6) | static_cast<quint32>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            z += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    QByteArray head;
    // The first pass is there for the length alone, so that it can be judged before the whole text
    // is inflated.
    if (!Inflate(z, 4, head) || head.size() < 4)
        return QByteArray();
    const qint32 n = ReadI32(head.constData());
    if (n <= 0)
        return QByteArray();
    // A length that the compressed bytes cannot produce (deflate gives at
    // most 1032 bytes per input byte) or past any real picture is refused
    // before anything is allocated for it.
    if (qint64(n) + 4 > qint64(z.size()) * MaxDeflateRatio || n > MaxPictureTextBytes)
        return QByteArray();
    // Inflate keeps no state between calls, so this pass starts again at the beginning and its
    // output includes the four length bytes.
    QByteArray all;
    if (!Inflate(z, qint64(n) + 4, all) || all.size() < qint64(n) + 4)
        return QByteArray();
    // Skips the length and drops whatever the last chunk brought beyond the text.
    return all.mid(4, n);
}
