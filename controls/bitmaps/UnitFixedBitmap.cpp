/*
 * Loads BMP data in two steps: some 24-bit files are rebuilt to close a gap before the pixels,
 * then the announced sizes are checked before Qt decodes. LoadFromFile hands its bytes to
 * LoadFromBytes, which runs both steps; a refusal in either raises EInvalidGraphic. A shared table
 * maps file extensions to loaders, with QImageReader as the fallback. Files ending in .bmp take
 * this path through the table only once RegisterFixedBitmap has run.
 */
#include "controls/bitmaps/UnitFixedBitmap.h"
#include "controls/UnitLogControls.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <vector>

namespace UnitFixedBitmap {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

[[noreturn]] void Refuse()
{
    throw EInvalidGraphic(LoadResString(SBitmapNotValid));
}

// These readers do no bounds check, so callers must test the size first; the address need not be
// aligned.
quint32 U32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 S32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}
quint16 U16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

std::vector<TPictureFormat> &Formats()
{
    static std::vector<TPictureFormat> formats;
    return formats;
}

} // namespace UnitFixedBitmap

QByteArray TFixedBitmap::RepairedBytes(const QByteArray &file)
{
    using namespace UnitFixedBitmap;
    // Both fixed headers must be there before any field is read.
    if (file.size() < FileHeaderSize + InfoHeaderSize || file[0] != 'B' || file[1] != 'M')
        Refuse();
    const quint32 offset = U32(file, 10);
    const quint32 headerSize = U32(file, 14);
    const quint16 bitCount = U16(file, 28);
    const quint32 coloursUsed = U32(file, 46);
    if (!(bitCount == 24 && offset != 54 && (headerSize < 36 || coloursUsed == 0)))
        return file;
    const quint32 fileSizeField = U32(file, 2);
    // The pixels run from the old offset to the end the file header claims;
    // that span must lie inside the file.
    if (fileSizeField < offset || fileSizeField > quint32(file.size()))
        Refuse();
    // With offset 70 and a size field of 1070, 1000 pixel bytes are placed behind the 54 header
    // bytes, giving 1054. The copied header still names the old offset, so it is patched to 54.
    QByteArray image;
    image.reserve(FileHeaderSize + InfoHeaderSize + int(fileSizeField - offset));
    image.append(file.constData(), FileHeaderSize);
    qToLittleEndian<quint32>(54, image.data() + 10);
    image.append(file.constData() + FileHeaderSize, InfoHeaderSize);
    image.append(file.constData() + offset, int(fileSizeField - offset));
    return image;
}

QImage TFixedBitmap::DecodeBmp(const QByteArray &bytes)
{
    using namespace UnitFixedBitmap;
    if (bytes.size() < FileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        Refuse();
    const quint32 offset = U32(bytes, 10);
    const quint32 headerSize = U32(bytes, 14);
    // Adding in 64 bits keeps a header size near 2^32 from wrapping round and passing the test.
    if (headerSize < 12 || quint64(FileHeaderSize) + headerSize > quint64(bytes.size()) || offset > quint32(bytes.size()))
        Refuse();
    // Shorter headers need not have these fields at these positions. The size test above ensures
    // that the reads stay inside the bytes.
    if (headerSize >= 40) {
        const qint64 width = S32(bytes, 18);
        // Widened before qAbs because the lowest 32-bit value has no positive counterpart; a
        // negative height marks rows stored top-down.
        const qint64 height = qAbs(qint64(S32(bytes, 22)));
        const quint16 bitCount = U16(bytes, 28);
        const quint32 compression = U32(bytes, 30);
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
            Refuse();
        // Uncompressed rows: the file must hold every row it announces.
        if (compression == 0 || compression == 3) {
            // Rows are padded to 32 bits: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
            // words, so 16 bytes.
            const qint64 stride = ((width * bitCount + 31) / 32) * 4;
            if (qint64(offset) + stride * height > qint64(bytes.size()))
                Refuse();
        }
    }
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        Refuse();
    return image;
}

void TFixedBitmap::LoadFromBytes(const QByteArray &bytes)
{
    // Assigned only after both steps succeed, so a refused file leaves the previous image in
    // place.
    FImage = DecodeBmp(RepairedBytes(bytes));
}

void TFixedBitmap::LoadFromFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The message says only that the bitmap is not valid; the reason is here.
        qCWarning(lcControls) << "Bitmap" << fileName << "not read:" << file.errorString();
        UnitFixedBitmap::Refuse();
    }
    // A bitmap larger than 64K x 64K x 4 bytes cannot be valid anyway.
    const QByteArray bytes = file.read(qint64(1) << 32);
    LoadFromBytes(bytes);
}

void TPictureFormats::Register(const TPictureFormat &format)
{
    // Removing the old entry first keeps one format per extension, whatever its case; registering
    // again moves it to the end of the file filter.
    Unregister(format.Extension);
    UnitFixedBitmap::Formats().push_back(format);
}

void TPictureFormats::Unregister(const QString &extension)
{
    auto &formats = UnitFixedBitmap::Formats();
    std::erase_if(formats, [&](const TPictureFormat &f) {
        return f.Extension.compare(extension, Qt::CaseInsensitive) == 0;
    });
}

// The result points into the table, so a later Register or Unregister can invalidate it.
const TPictureFormat *TPictureFormats::ForFile(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix();
    for (const TPictureFormat &f : UnitFixedBitmap::Formats())
        if (f.Extension.compare(ext, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QImage TPictureFormats::Load(const QString &fileName)
{
    if (const TPictureFormat *f = ForFile(fileName))
        return f->Load(fileName);
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(reader.errorString());
    return image;
}

QString TPictureFormats::FileFilter()
{
    QStringList parts;
    for (const TPictureFormat &f : UnitFixedBitmap::Formats())
        parts << QStringLiteral("%1 (*.%2)").arg(f.Description, f.Extension);
    return parts.join(QStringLiteral(";;"));
}

void RegisterFixedBitmap()
{
    // Each call starts with an empty bitmap, so a missing file yields a null image here, while the
    // QImageReader path in Load throws.
    TPictureFormats::Register({QStringLiteral("bmp"), LoadResString(SBitmaps), [](const QString &fileName) {
                                   TFixedBitmap bitmap;
                                   bitmap.LoadFromFile(fileName);
                                   return bitmap.Image();
                               }});
}
