#include "core/archive/UnitZipFile.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitFd.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ZipFileImpl {

// Depends on the platform layer only, so the fuzz target can build it alone.
QString Text(const TResStringRec &res, std::initializer_list<QString> args)
{
    const QString format = LoadResString(res);
    switch (args.size()) {
    case 0: return format;
    case 1: return FormatText(format, {*args.begin()});
    default: return FormatText(format, {*args.begin(), *(args.begin() + 1)});
    }
}

std::int32_t DosNow()
{
    return QDateTimeToDosDateTime(QDateTime::currentDateTime());
}

// Last write of a file or folder as a local DOS date-time; -1 when missing.
std::int32_t DosDateOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return QDateTimeToDosDateTime(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
}

void ZipPut16(QByteArray &out, std::uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

void ZipPut32(QByteArray &out, std::uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.append(b, 4);
}

std::uint16_t ZipGet16(const char *p)
{
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

std::uint32_t ZipGet32(const char *p)
{
    return std::uint32_t(std::uint8_t(p[0])) | (std::uint32_t(std::uint8_t(p[1])) << 8) |
           (std::uint32_t(std::uint8_t(p[2])) << 16) | (std::uint32_t(std::uint8_t(p[3])) << 24);
}

constexpr int LocalHeaderSize = 30;

// Raw deflate (no zlib header or trailer) at zlib's default level.
QByteArray Deflate(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipFileError(QStringLiteral("zlib: deflateInit2 failed"));
    QByteArray out;
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype written = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EZipFileError(QStringLiteral("zlib: deflate failed"));
    out.truncate(written);
    return out;
}

// Inflates a raw deflate stream that must give exactly `expected` bytes.
// Output grows with what the stream yields, never with what a header claims.
bool Inflate(const QByteArray &in, std::uint32_t expected, QByteArray &out)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    out.clear();
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    const qsizetype step = 64 * 1024;
    qsizetype capacity = std::min<qsizetype>(qsizetype(expected) + 1, std::max<qsizetype>(step, in.size() * 4));
    out.resize(capacity);
    int rc = Z_OK;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (zs.avail_out == 0) {
            if (zs.total_out > uLong(expected))
                break; // more than stated: damaged
            out.resize(std::min<qsizetype>(out.size() * 2, qsizetype(expected) + 1));
            if (zs.total_out >= uLong(out.size()))
                break;
            continue;
        }
        if (zs.avail_in == 0 || rc == Z_BUF_ERROR)
            break; // input ran out before the stream's end
    }
    const uLong total = zs.total_out;
    inflateEnd(&zs);
    out.truncate(qsizetype(total));
    return rc == Z_STREAM_END && total == uLong(expected);
}

// Reads exactly n bytes; false when the device ends first.
bool ReadExact(QIODevice &device, char *into, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 got = device.read(into + done, n - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

std::string ErrnoText(int err)
{
    return std::string(std::strerror(err));
}

enum class TPlace { Ok, ThroughLink, Blocked };

// Opens (making when missing) each folder of `parts` below `root`, never
// following a symbolic link.
TPlace OpenFolders(int root, const QStringList &parts, TFd &result, int &err)
{
    TFd current(::dup(root));
    for (const QString &part : parts) {
        const QByteArray name = QFile::encodeName(part);
        if (::mkdirat(current.Get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            err = errno;
            return TPlace::Blocked;
        }
        const int fd = ::openat(current.Get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            struct stat st{};
            if (::fstatat(current.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return TPlace::ThroughLink;
            return err == ELOOP ? TPlace::ThroughLink : TPlace::Blocked;
        }
        current = TFd(fd);
    }
    result = std::move(current);
    return TPlace::Ok;
}

} // namespace ZipFileImpl

using namespace ZipFileImpl;

std::uint32_t ZipCrc32(const QByteArray &data)
{
    if (data.isEmpty())
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const uInt n = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(p), n);
        p += n;
        left -= n;
    }
    return std::uint32_t(crc);
}

QByteArray EncodeZipName(const QString &name, bool &utf8)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray oem = ToOem850(s);
    utf8 = FromOem850(oem) != s;
    return utf8 ? s.toUtf8() : oem;
}

QString DecodeZipName(const QByteArray &stored, bool utf8)
{
    return utf8 ? QString::fromUtf8(stored) : FromOem850(stored);
}

QString SafeRelativeEntryPath(const QString &entryName)
{
    if (entryName.isEmpty() || entryName.contains(QChar(0)))
        return {};
    const QChar first = entryName.front();
    if (first == QLatin1Char('/') || first == QLatin1Char('\\'))
        return {}; // absolute, or a network path
    QStringList parts;
    const QStringList raw = entryName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString &part = raw[i];
        if (part.isEmpty() && i == raw.size() - 1)
            break; // the folder entry's trailing separator
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        if (part.contains(QLatin1Char(':')))
            return {}; // a drive ("C:"), or a stream name
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() = default;

QString TZipFile::EntryName(int index) const
{
    if (index < 0 || index >= Count())
        throw EZipFileError(LoadResString(SZipIndexOutOfRange));
    const TLocalFile &f = Files[size_t(index)];
    if (f.GeneralPurposeBitFlag & ZipFormat::FlagUtf8Name)
        return DecodeZipName(f.FileName, true);
    // Info-ZIP on Unix keeps the name in the local character set and adds
    // its UTF-8 form in a "Unicode Path" extra field (0x7075), valid while
    // its CRC matches the stored name.
    const QByteArray &x = f.ExtraField;
    for (qsizetype at = 0; at + 4 <= x.size();) {
        const std::uint16_t id = ZipGet16(x.constData() + at);
        const std::uint16_t size = ZipGet16(x.constData() + at + 2);
        if (at + 4 + size > x.size())
            break;
        if (id == 0x7075 && size >= 5 && x[at + 4] == 1 &&
            ZipGet32(x.constData() + at + 5) == ZipCrc32(f.FileName.left(f.FilenameLength)) &&
            !f.FileName.isEmpty())
            return QString::fromUtf8(x.mid(at + 9, size - 5));
        at += 4 + size;
    }
    // Info-ZIP on Linux stores UTF-8 names unflagged. An OEM 850 name with
    // letters above 127 is almost never valid UTF-8, so such a name reads
    // as UTF-8 when it is valid UTF-8 with bytes above 127.
    const QByteArray &raw = f.FileName;
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return std::uint8_t(c) >= 0x80; })) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(raw);
        if (!utf8.hasError())
            return decoded;
    }
    return DecodeZipName(f.FileName, false);
}

QString TZipFile::SourcePath(int index) const
{
    return index >= 0 && size_t(index) < FSourcePaths.size() ? FSourcePaths[size_t(index)] : QString();
}

void TZipFile::AddFile(const QString &path, std::uint32_t externalAttributes)
{
    QString clean = path;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const QString fileName = QFileInfo(clean).fileName();
    if (!ExcludedName.isEmpty() && fileName.compare(ExcludedName, Qt::CaseInsensitive) == 0)
        return;

    QString relative = BaseFolder.isEmpty() ? fileName : QDir(BaseFolder).relativeFilePath(clean);
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        relative = fileName; // outside the base folder: the plain name, never a ".." path

    TLocalFile local;
    bool utf8 = false;
    local.FileName = EncodeZipName(relative, utf8);
    local.GeneralPurposeBitFlag = utf8 ? ZipFormat::FlagUtf8Name : 0;
    local.FilenameLength = std::uint16_t(std::min<qsizetype>(local.FileName.size(), 0xFFFF));
    local.LastModFileTimeDate = DosNow();

    TFileHeader central;
    central.FileName = local.FileName;
    central.FilenameLength = local.FilenameLength;
    central.GeneralPurposeBitFlag = local.GeneralPurposeBitFlag;
    central.LastModFileTimeDate = local.LastModFileTimeDate;
    central.ExternalFileAttributes = externalAttributes;

    Files.push_back(std::move(local));
    CentralDirectory.push_back(std::move(central));
    FSourcePaths.push_back(clean);
}

void TZipFile::SetUncompressed(int index, const QByteArray &data)
{
    if (index < 0 || index >= Count())
        throw EZipFileError(LoadResString(SZipIndexOutOfRange));
    if (quint64(data.size()) > std::numeric_limits<std::uint32_t>::max())
        throw EZipFileError(Text(SZipTooLarge, {EntryName(index)}));
    TLocalFile &f = Files[size_t(index)];
    TFileHeader &c = CentralDirectory[size_t(index)];
    f.CompressedData = Deflate(data);
    if (quint64(f.CompressedData.size()) > std::numeric_limits<std::uint32_t>::max())
        throw EZipFileError(Text(SZipTooLarge, {EntryName(index)}));
    f.VersionNeededToExtract = ZipFormat::Version;
    f.GeneralPurposeBitFlag &= ZipFormat::FlagUtf8Name;
    f.CompressionMethod = ZipFormat::MethodDeflated;
    f.LastModFileTimeDate = DosNow();
    f.Crc32 = ZipCrc32(data);
    f.CompressedSize = std::uint32_t(f.CompressedData.size());
    f.UncompressedSize = std::uint32_t(data.size());
    f.FilenameLength = std::uint16_t(f.FileName.size());
    c.VersionNeededToExtract = f.VersionNeededToExtract;
    c.GeneralPurposeBitFlag = f.GeneralPurposeBitFlag;
    c.CompressionMethod = f.CompressionMethod;
    c.LastModFileTimeDate = f.LastModFileTimeDate;
    c.Crc32 = f.Crc32;
    c.CompressedSize = f.CompressedSize;
    c.UncompressedSize = f.UncompressedSize;
    c.FilenameLength = f.FilenameLength;
}

QByteArray TZipFile::GetUncompressed(int index) const
{
    if (index < 0 || index >= Count())
        throw EZipFileError(LoadResString(SZipIndexOutOfRange));
    const TLocalFile &f = Files[size_t(index)];
    QByteArray data;
    if (f.CompressionMethod == ZipFormat::MethodStored) {
        data = f.CompressedData;
        if (quint64(data.size()) != f.UncompressedSize)
            throw EZipFileError(Text(SZipEntryDamaged, {EntryName(index)}));
    } else if (f.CompressionMethod == ZipFormat::MethodDeflated) {
        if (!Inflate(f.CompressedData, f.UncompressedSize, data))
            throw EZipFileError(Text(SZipEntryDamaged, {EntryName(index)}));
    } else {
        throw EZipFileError(Text(SZipUnsupported, {EntryName(index), QString::number(f.CompressionMethod)}));
    }
    if (ZipCrc32(data) != f.Crc32)
        throw EZipFileCRCError(Text(SZipCRCError, {EntryName(index)}));
    return data;
}

bool TZipFile::SaveToFile(const QString &zipFileName)
{
    QSaveFile out(zipFileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(zipFileName, out.errorString());
    if (Files.size() > 0xFFFF)
        throw EZipFileError(Text(SZipTooLarge, {zipFileName}));

    quint64 offset = 0;
    auto write = [&](const QByteArray &bytes) {
        if (out.write(bytes) != bytes.size())
            throw EWriteError(zipFileName, out.errorString());
        offset += quint64(bytes.size());
        if (offset > std::numeric_limits<std::uint32_t>::max())
            throw EZipFileError(Text(SZipTooLarge, {zipFileName}));
    };

    const int last = Count() - 1;
    for (int i = 0; i < Count(); ++i) {
        bool goOn = true;
        if (OnProgress)
            OnProgress(this, i, goOn, EntryName(i), last);
        if (!goOn) {
            out.cancelWriting();
            return false;
        }
        TLocalFile &f = Files[size_t(i)];
        TFileHeader &c = CentralDirectory[size_t(i)];
        const QString source = SourcePath(i);
        const QFileInfo info(source);
        if (!source.isEmpty() && info.isFile()) {
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly))
                throw EFOpenError(source, in.errorString());
            const QByteArray data = in.readAll();
            if (in.error() != QFileDevice::NoError)
                throw EFOpenError(source, in.errorString());
            SetUncompressed(i, data);
        } else if (source.isEmpty() || info.isDir()) {
            if (!f.FileName.endsWith('/'))
                f.FileName.append('/');
            f.CompressedData.clear();
            f.VersionNeededToExtract = ZipFormat::Version;
            f.CompressionMethod = ZipFormat::MethodStored;
            f.Crc32 = 0;
            f.CompressedSize = 0;
            f.UncompressedSize = 0;
            f.FilenameLength = std::uint16_t(f.FileName.size());
            c.FileName = f.FileName;
            c.VersionNeededToExtract = f.VersionNeededToExtract;
            c.GeneralPurposeBitFlag = f.GeneralPurposeBitFlag;
            c.CompressionMethod = f.CompressionMethod;
            c.Crc32 = 0;
            c.CompressedSize = 0;
            c.UncompressedSize = 0;
            c.FilenameLength = f.FilenameLength;
            c.ExternalFileAttributes = ZipFormat::AttrDirectory;
        } else {
            // Listed, then gone before saving.
            throw EFOpenError(source, QString::fromStdString(ErrnoText(ENOENT)));
        }
        if (!source.isEmpty()) {
            const std::int32_t date = DosDateOf(source);
            if (date != -1)
                f.LastModFileTimeDate = c.LastModFileTimeDate = date;
        }
        c.RelativeOffsetOfLocalHeader = std::uint32_t(offset);

        QByteArray header;
        header.reserve(LocalHeaderSize + f.FileName.size());
        ZipPut32(header, ZipFormat::LocalSignature);
        ZipPut16(header, f.VersionNeededToExtract);
        ZipPut16(header, f.GeneralPurposeBitFlag);
        ZipPut16(header, f.CompressionMethod);
        ZipPut32(header, std::uint32_t(f.LastModFileTimeDate));
        ZipPut32(header, f.Crc32);
        ZipPut32(header, f.CompressedSize);
        ZipPut32(header, f.UncompressedSize);
        ZipPut16(header, f.FilenameLength);
        ZipPut16(header, 0);
        header.append(f.FileName.left(f.FilenameLength));
        write(header);
        write(f.CompressedData);
        f.CompressedData = QByteArray();
    }

    const quint64 centralStart = offset;
    QByteArray central;
    for (const TFileHeader &c : CentralDirectory) {
        ZipPut32(central, ZipFormat::CentralSignature);
        ZipPut16(central, ZipFormat::Version);
        ZipPut16(central, c.VersionNeededToExtract);
        ZipPut16(central, c.GeneralPurposeBitFlag);
        ZipPut16(central, c.CompressionMethod);
        ZipPut32(central, std::uint32_t(c.LastModFileTimeDate));
        ZipPut32(central, c.Crc32);
        ZipPut32(central, c.CompressedSize);
        ZipPut32(central, c.UncompressedSize);
        ZipPut16(central, c.FilenameLength);
        ZipPut16(central, 0); // extra
        ZipPut16(central, 0); // comment
        ZipPut16(central, 0); // disk
        ZipPut16(central, 0); // internal attributes
        ZipPut32(central, c.ExternalFileAttributes);
        ZipPut32(central, c.RelativeOffsetOfLocalHeader);
        central.append(c.FileName.left(c.FilenameLength));
    }
    write(central);

    EndOfCentralDirectory = TEndOfCentralDir();
    EndOfCentralDirectory.TotalNumberOfEntriesOnThisDisk = std::uint16_t(Count());
    EndOfCentralDirectory.TotalNumberOfEntries = std::uint16_t(Count());
    EndOfCentralDirectory.SizeOfTheCentralDirectory = std::uint32_t(central.size());
    EndOfCentralDirectory.OffsetOfStartOfCentralDirectory = std::uint32_t(centralStart);
    QByteArray end;
    ZipPut32(end, ZipFormat::EndSignature);
    ZipPut16(end, 0);
    ZipPut16(end, 0);
    ZipPut16(end, EndOfCentralDirectory.TotalNumberOfEntriesOnThisDisk);
    ZipPut16(end, EndOfCentralDirectory.TotalNumberOfEntries);
    ZipPut32(end, EndOfCentralDirectory.SizeOfTheCentralDirectory);
    ZipPut32(end, EndOfCentralDirectory.OffsetOfStartOfCentralDirectory);
    ZipPut16(end, 0);
    write(end);

    if (!out.commit())
        throw EWriteError(zipFileName, out.errorString());
    return true;
}

int TZipFile::ReadEntries(QIODevice &device, const QString &archiveName,
                          const std::function<bool(int, int)> &entry)
{
    const qint64 size = device.size();
    auto damaged = [&](const char *why) {
        return EZipFileError(Text(SZipDamaged, {archiveName, QString::fromLatin1(why)}));
    };

    // The first local header stands at a multiple of four bytes.
    qint64 start = -1;
    {
        const qint64 chunk = 1 << 16;
        QByteArray buf;
        for (qint64 pos = 0; pos + 4 <= size && start < 0; pos += chunk) {
            if (!device.seek(pos))
                break;
            buf = device.read(std::min(chunk + 4, size - pos));
            for (qsizetype i = 0; i + 4 <= buf.size() && i < chunk; i += 4) {
                const std::uint32_t sig = ZipGet32(buf.constData() + i);
                if (sig == ZipFormat::LocalSignature) {
                    start = pos + i;
                    break;
                }
                if (sig == ZipFormat::EndSignature && pos + i == 0)
                    return 0; // an empty archive
            }
        }
    }
    if (start < 0)
        throw EZipFileError(Text(SZipNotAnArchive, {archiveName}));

    struct THeader
    {
        TLocalFile File;
        qint64 DataPos = 0;
    };
    // Reads the header at pos; false at the first signature that is not a
    // local header (the central directory or the end record must follow).
    auto readHeader = [&](qint64 pos, THeader &h) -> bool {
        char raw[LocalHeaderSize];
        if (!device.seek(pos) || !ReadExact(device, raw, 4))
            throw damaged("it ends before its central directory");
        const std::uint32_t sig = ZipGet32(raw);
        if (sig != ZipFormat::LocalSignature) {
            if (sig == ZipFormat::CentralSignature || sig == ZipFormat::EndSignature)
                return false;
            throw damaged("an entry is followed by unknown data");
        }
        if (!ReadExact(device, raw + 4, LocalHeaderSize - 4))
            throw damaged("an entry header is cut short");
        TLocalFile &f = h.File;
        f.VersionNeededToExtract = ZipGet16(raw + 4);
        f.GeneralPurposeBitFlag = ZipGet16(raw + 6);
        f.CompressionMethod = ZipGet16(raw + 8);
        f.LastModFileTimeDate = std::int32_t(ZipGet32(raw + 10));
        f.Crc32 = ZipGet32(raw + 14);
        f.CompressedSize = ZipGet32(raw + 18);
        f.UncompressedSize = ZipGet32(raw + 22);
        f.FilenameLength = ZipGet16(raw + 26);
        f.ExtraFieldLength = ZipGet16(raw + 28);
        const qint64 namePos = pos + LocalHeaderSize;
        h.DataPos = namePos + f.FilenameLength + f.ExtraFieldLength;
        if (h.DataPos + qint64(f.CompressedSize) > size)
            throw damaged("an entry's data is cut short");
        f.FileName.resize(f.FilenameLength);
        if (!ReadExact(device, f.FileName.data(), f.FilenameLength))
            throw damaged("an entry's name is cut short");
        const QString name = DecodeZipName(f.FileName, (f.GeneralPurposeBitFlag & ZipFormat::FlagUtf8Name) != 0);
        if (f.GeneralPurposeBitFlag & ZipFormat::FlagEncrypted)
            throw EZipFileError(Text(SZipUnsupported, {name, QStringLiteral("encrypted")}));
        if (f.GeneralPurposeBitFlag & ZipFormat::FlagDataDescriptor)
            throw EZipFileError(Text(SZipUnsupported, {name, QStringLiteral("sizes stand after the data")}));
        if (f.CompressionMethod != ZipFormat::MethodStored && f.CompressionMethod != ZipFormat::MethodDeflated)
            throw EZipFileError(
                Text(SZipUnsupported, {name, QStringLiteral("compression method %1").arg(f.CompressionMethod)}));
        if (f.CompressionMethod == ZipFormat::MethodStored && f.CompressedSize != f.UncompressedSize)
            throw damaged("a stored entry's sizes differ");
        return true;
    };

    // Counting pass: the whole structure, before anything is extracted.
    int total = 0;
    for (qint64 pos = start;;) {
        THeader h;
        if (!readHeader(pos, h))
            break;
        ++total;
        pos = h.DataPos + qint64(h.File.CompressedSize);
    }

    int index = 0;
    for (qint64 pos = start; index < total; ++index) {
        THeader h;
        readHeader(pos, h);
        TLocalFile &f = h.File;
        f.ExtraField.resize(f.ExtraFieldLength);
        if (!ReadExact(device, f.ExtraField.data(), f.ExtraFieldLength))
            throw damaged("an entry's extra field is cut short");
        f.CompressedData.resize(qsizetype(f.CompressedSize));
        if (!ReadExact(device, f.CompressedData.data(), f.CompressedSize))
            throw damaged("an entry's data is cut short");
        pos = h.DataPos + qint64(f.CompressedSize);
        Files.clear();
        CentralDirectory.clear();
        FSourcePaths.clear();
        Files.push_back(std::move(f));
        if (!entry(index, total - 1))
            return index;
    }
    Files.clear();
    return total;
}

bool TZipFile::ExtractAll(const QString &zipFileName, const QString &destFolder)
{
    FSkipped.clear();
    QFile in(zipFileName);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(zipFileName, in.errorString());

    QDir().mkpath(destFolder);
    TFd root(::open(QFile::encodeName(destFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        throw EFCreateError(destFolder, QString::fromStdString(ErrnoText(errno)));

    bool stopped = false;
    std::mt19937 random(std::random_device{}());
    ReadEntries(in, zipFileName, [&](int index, int total) {
        const QString name = EntryName(0);
        bool goOn = true;
        if (OnProgress)
            OnProgress(this, index, goOn, name, total);
        if (!goOn) {
            stopped = true;
            return false;
        }
        const QByteArray data = GetUncompressed(0);
        const QString relative = SafeRelativeEntryPath(name);
        if (relative.isEmpty()) {
            FSkipped << name;
            return true;
        }
        const bool folderEntry = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        QStringList parts = relative.split(QLatin1Char('/'));
        const QString leaf = folderEntry ? QString() : parts.takeLast();
        TFd folder;
        int err = 0;
        switch (OpenFolders(root.Get(), parts, folder, err)) {
        case TPlace::ThroughLink:
            FSkipped << name;
            return true;
        case TPlace::Blocked:
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(err))}));
        case TPlace::Ok:
            break;
        }
        if (folderEntry)
            return true;

        const QByteArray leafName = QFile::encodeName(leaf);
        struct stat st{};
        if (::fstatat(folder.Get(), leafName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode))
                throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(EISDIR))}));
            bool replace = true;
            bool go = true;
            if (OnOverwrite)
                OnOverwrite(this, name, replace, go);
            if (!go) {
                stopped = true;
                return false;
            }
            if (!replace)
                return true;
        }

        // Written beside, then renamed over: a failed write never leaves a
        // half-written file, and renaming replaces a link, never its target.
        QByteArray temp;
        TFd file;
        for (int attempt = 0; attempt < 100 && file.Get() < 0; ++attempt) {
            temp = "." + leafName.left(200) + "." + QByteArray::number(quint32(random()), 36) + ".part";
            file = TFd(::openat(folder.Get(), temp.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (file.Get() < 0 && errno != EEXIST)
                break;
        }
        if (file.Get() < 0)
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(errno))}));
        const std::int32_t dos = Files[0].LastModFileTimeDate;
        if (!FdWriteAll(file.Get(), data.constData(), data.size())) {
            err = errno;
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(err))}));
        }
        const QDateTime when = DosDateTimeToQDateTime(dos);
        if (when.isValid()) {
            const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
            ::futimens(file.Get(), times);
        }
        if (::close(file.Release()) != 0 ||
            ::renameat(folder.Get(), temp.constData(), folder.Get(), leafName.constData()) != 0) {
            err = errno;
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(err))}));
        }
        return true;
    });
    return !stopped;
}
