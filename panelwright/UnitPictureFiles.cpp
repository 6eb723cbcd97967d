/*
 * Writes the design as a BMP file and reads pictures for import. Saving builds the whole file in
 * memory before any of it is written. Loading checks the size, reads the bytes and hands them to
 * LoadPictureBytes, which picks a damage check for BMP or JPEG by the leading bytes before Qt
 * decodes them; other formats go straight to the decoder. The loaders fill picture only on
 * success, and a failure puts a text for the user in error.
 */
#include "panelwright/UnitPictureFiles.h"

#include "panelwright/UnitResStrings.h"
#include "panelwright/UnitScreenAspen.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include <cstdint>

namespace Panelwright {

namespace PictureFilesImpl {

constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

void Put16(QByteArray &out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

std::uint32_t Get32(const QByteArray &in, int at)
{
    return qFromLittleEndian<std::uint32_t>(in.constData() + at);
}

std::uint16_t Get16(const QByteArray &in, int at)
{
    return qFromLittleEndian<std::uint16_t>(in.constData() + at);
}

// The damage a BMP header shows against the file's length; empty when the
// file holds what it declares.
QString BitmapDamage(const QByteArray &bytes)
{
    if (bytes.size() < FileHeaderSize + 12)
        return LoadResString(SPwFileCut);
    const std::uint32_t offBits = Get32(bytes, 10);
    const std::uint32_t headerSize = Get32(bytes, 14);
    if (headerSize < 12 || offBits < FileHeaderSize + headerSize || offBits > std::uint32_t(bytes.size()))
        return LoadResString(SPwFileDamaged);
    qint64 width = 0, height = 0, bitCount = 0, compression = 0, sizeImage = 0;
    if (headerSize == 12) {
        width = Get16(bytes, 18);
        height = qint16(Get16(bytes, 20));
        bitCount = Get16(bytes, 24);
    } else {
        // The first test asks for 26 bytes, enough for the 12-byte header only; the fields below
        // reach up to byte 37.
        if (bytes.size() < FileHeaderSize + InfoHeaderSize)
            return LoadResString(SPwFileCut);
        width = qint32(Get32(bytes, 18));
        // Signed, because a negative height marks rows stored top-down.
        height = qint32(Get32(bytes, 22));
        bitCount = Get16(bytes, 28);
        compression = Get32(bytes, 30);
        sizeImage = Get32(bytes, 34);
    }
    if (width <= 0 || height == 0 || bitCount <= 0 || bitCount > 32)
        return LoadResString(SPwFileDamaged);
    qint64 pixelBytes = 0;
    if (compression == 0 || compression == 3) { // plain rows or bit fields
        // Rows are padded to whole 32-bit units: 10 pixels of 24 bits make 240 bits, which is 8
        // units or 32 bytes. Width and bit count are at least 1 here, so rowBytes is at least 4
        // and the division below cannot be by zero.
        const qint64 rowBytes = ((width * bitCount + 31) / 32) * 4;
        const qint64 rows = height < 0 ? -height : height;
        if (rows > bytes.size() / rowBytes) // more rows than the file could hold (and no overflow below)
            return LoadResString(SPwFileCut);
        pixelBytes = rowBytes * rows;
    } else
        pixelBytes = sizeImage; // run-length: the header's own count
    if (qint64(offBits) + pixelBytes > bytes.size())
        return LoadResString(SPwFileCut);
    return {};
}

QString JpegDamage(const QByteArray &bytes)
{
    // Trailing padding after the end-of-image mark is common; a cut file has none.
    qsizetype end = bytes.size();
    // With the padding gone the last two bytes must be FF D9: a file ending in FF D9 00 00 passes,
    // one ending in other data is refused as cut.
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
        --end;
    if (end < 4 || std::uint8_t(bytes[end - 2]) != 0xFF || std::uint8_t(bytes[end - 1]) != 0xD9)
        return LoadResString(SPwFileCut);
    return {};
}

} // namespace PictureFilesImpl

QByteArray BitmapFileBytes(const TScreenAspen &image)
{
    using namespace PictureFilesImpl;
    const int w = image.Width();
    const int h = image.Height();
    // Rounded up to a multiple of 4 bytes: a width of 10 gives a stride of 12.
    const int stride = ((w * 8 + 31) / 32) * 4;
    // This is 14 + 40 + 1024 = 1078, so the palette loop below must write exactly 256 entries or
    // the pixels will not start where the header says.
    const std::uint32_t offBits = FileHeaderSize + InfoHeaderSize + 256 * 4;
    const std::uint32_t sizeImage = std::uint32_t(stride) * std::uint32_t(h);
    QByteArray out;
    out.reserve(int(offBits + sizeImage));
    out.append("BM", 2);
    Put32(out, offBits + sizeImage);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, InfoHeaderSize);
    Put32(out, std::uint32_t(w));
    Put32(out, std::uint32_t(h)); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0); // no compression
    Put32(out, sizeImage);
    Put32(out, 3780); // 96 dots per inch
    Put32(out, 3780);
    Put32(out, 256);
    Put32(out, 0);
    for (QRgb c : TScreenAspen::Palette()) {
        // BMP colour table entries go blue, green, red, then a zero byte.
        const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        out.append(entry, 4);
    }
    // One buffer serves all rows; only its first w bytes change, so the padding stays zero.
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            row[x] = image.PixelOn(x, y) ? 0 : 1;
        out.append(row);
    }
    return out;
}

bool SaveBitmapFile(const QString &fileName, const TScreenAspen &image, QString &error)
{
    QSaveFile file(fileName);
    const QByteArray bytes = BitmapFileBytes(image);
    // The steps run in order and stop at the first failure; without a successful commit the target
    // is not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool LoadPictureFile(const QString &fileName, QImage &picture, QString &error)
{
    using namespace PictureFilesImpl;
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        error = LoadResString(SPwFileMissing);
        return false;
    }
    if (info.size() > MaxPictureBytes) {
        error = LoadResString(SPwFileTooLarge);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Asks for one byte more than the limit, so that a file at the limit which has grown since its
    // size was taken shows up as a mismatch instead of being read in part.
    const QByteArray bytes = file.read(MaxPictureBytes + 1);
    if (bytes.size() != info.size()) {
        error = LoadResString(SPwFileCut);
        return false;
    }
    return LoadPictureBytes(bytes, picture, error);
}

bool LoadPictureBytes(const QByteArray &bytes, QImage &picture, QString &error)
{
    using namespace PictureFilesImpl;
    QString damage;
    if (bytes.startsWith("BM"))
        damage = BitmapDamage(bytes);
    else if (bytes.startsWith("\xFF\xD8"))
        damage = JpegDamage(bytes);
    if (!damage.isEmpty()) {
        error = damage;
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    // No file name is given, so the decoder is chosen by content and a wrong extension does not
    // matter.
    QImageReader reader(&buffer);
    QImage read = reader.read();
    if (read.isNull() || read.width() <= 0 || read.height() <= 0) {
        error = LoadResString(SPwNotAPicture);
        return false;
    }
    picture = std::move(read);
    return true;
}

} // namespace Panelwright
