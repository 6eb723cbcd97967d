/*
 * Writes, reads and restores ZIP archives with zlib. An archive starts as paths noted by AddFile;
 * only SaveToFile opens them, taking entries that TZipCompressors has read and deflated ahead, and
 * writing each local header with its data, then the central directory and the end record. Reading
 * goes through WalkEntries, which checks the chain of local headers in one pass and then hands
 * over one entry at a time as entry 0. ExtractAll uses that walk to inflate each file through
 * TZipCodec into a temporary name and rename it into place. The local headers, central headers and
 * source paths are parallel lists, so an index must mean the same entry in all three while an
 * archive is built.
 */
#include "core/archive/UnitZipFile.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitFd.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitFormat.h"
#include "platform/UnitOrderedWork.h"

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
#include <exception>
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
    // FormatText takes its arguments as a braced list, so each count needs its own call. At most
    // two arguments are used; a third would be ignored.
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

// Low byte first, as ZIP wants it whatever the machine's own byte order: 0x1234 goes out as 34 12.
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

// The caller must have checked that two bytes are there. Going through uint8 matters where char is
// signed: the byte 0x80 would otherwise widen to a negative number and spoil the high bits.
std::uint16_t ZipGet16(const char *p)
{
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more never
// reaches a sign bit. Four readable bytes are the caller's duty.
std::uint32_t ZipGet32(const char *p)
{
    return std::uint32_t(std::uint8_t(p[0])) | (std::uint32_t(std::uint8_t(p[1])) << 8) |
           (std::uint32_t(std::uint8_t(p[2])) << 16) | (std::uint32_t(std::uint8_t(p[3])) << 24);
}

// The fixed part of a local header, signature included; the name, the extra field and the data
// follow it.
constexpr int LocalHeaderSize = 30;

// Files are read, and entries inflated and written, this much at a time.
constexpr qsizetype ChunkBytes = 256 * 1024;


// Inflates a raw deflate stream that must give exactly `expected` bytes.
// Output grows with what the stream yields, never with what a header claims.
bool Inflate(const QByteArray &in, std::uint32_t expected, QByteArray &out)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    // GetUncompressed passes a whole entry here. CopyEntry does the same work in chunks when the
    // data goes to a file.
    out.clear();
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    const qsizetype step = 64 * 1024;
    // The one byte beyond `expected` lets a stream that is too long show itself: it fills that
    // byte and total_out passes the limit. With 1,000 bytes in and 1,000,000 stated, the buffer
    // starts at 65,536 bytes and doubles only while the stream keeps filling it, up to 1,000,001.
    qsizetype capacity = std::min<qsizetype>(qsizetype(expected) + 1, std::max<qsizetype>(step, in.size() * 4));
    out.resize(capacity);
    int rc = Z_OK;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        // next_out is set afresh on each pass because resizing may move the buffer; total_out says
        // how much of it is already filled.
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        // A full buffer is looked at before the input, since zlib may still hold output after it
        // has taken the last input byte.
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
    // Both tests are needed: a stream may end properly yet give fewer bytes than stated, or reach
    // the stated size without its end mark.
    return rc == Z_STREAM_END && total == uLong(expected);
}

// Reads exactly n bytes; false when the device ends first.
bool ReadExact(QIODevice &device, char *into, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        // A device may return less than asked, so the rest is asked for again. Zero and negative
        // results both count as failure, which also keeps the loop from running forever at the end
        // of the data.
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

// How the walk to an entry's folder ended. ExtractAll leaves out an entry that is ThroughLink and
// goes on, but ends the whole restore on Blocked.
enum class TPlace { Ok, ThroughLink, Blocked };

// Opens (making when missing) each folder of `parts` below `root`, never
// following a symbolic link.
TPlace OpenFolders(int root, const QStringList &parts, TFd &result, int &err)
{
    // The walk works on a duplicate, so the caller keeps its own root for the next entry. With no
    // parts the result is simply that duplicate, which is how a file at the top of the archive
    // gets its folder.
    TFd current(::dup(root));
    for (const QString &part : parts) {
        const QByteArray name = QFile::encodeName(part);
        // An existing name is accepted here whatever it is, be it a folder, a file or a link; the
        // openat below decides whether it will do. Each step is taken relative to the folder just
        // opened, so a folder above that is renamed or swapped meanwhile cannot redirect it.
        if (::mkdirat(current.Get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            err = errno;
            return TPlace::Blocked;
        }
        const int fd = ::openat(current.Get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Saved at once, because the fstatat below may change errno. That call is needed since
            // O_DIRECTORY can make a link fail with the same error as a plain file, so the error
            // alone does not tell the two apart.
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

// The zlib streams and buffers of one archive object: made once and reset for
// each entry, so an archive of thousands of files does not make and free
// zlib's state (about a quarter of a megabyte) for every one of them.
struct TZipCodec
{
    z_stream Deflater{};
    bool DeflaterMade = false;
    z_stream Inflater{};
    bool InflaterMade = false;
    std::vector<unsigned char> In;  // a chunk of a file or of an entry's data
    std::vector<unsigned char> Out; // an entry's compressed data, or an inflated chunk

    TZipCodec() = default;
    // A copy would share zlib's state with the original, and both destructors would then free it.
    TZipCodec(const TZipCodec &) = delete;
    TZipCodec &operator=(const TZipCodec &) = delete;
    ~TZipCodec()
    {
        if (DeflaterMade)
            deflateEnd(&Deflater);
        if (InflaterMade)
            inflateEnd(&Inflater);
    }

    // Raw deflate (no zlib header or trailer) at zlib's default level.
    z_stream &Deflate()
    {
        // Call this before the first DeflateInto of an entry, which goes on with the stream as it
        // finds it. A reset keeps the memory and settings but drops what an earlier entry left,
        // even one that broke off halfway.
        if (DeflaterMade) {
            deflateReset(&Deflater);
        } else {
            if (deflateInit2(&Deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw EZipFileError(QStringLiteral("zlib: deflateInit2 failed"));
            DeflaterMade = true;
        }
        return Deflater;
    }
    z_stream &Inflate()
    {
        if (InflaterMade) {
            inflateReset(&Inflater);
        } else {
            // Negative window bits mean raw deflate: a ZIP entry has no zlib header or checksum of
            // its own, and zlib would refuse the data if it expected them.
            if (inflateInit2(&Inflater, -MAX_WBITS) != Z_OK)
                throw EZipFileError(QStringLiteral("zlib: inflateInit2 failed"));
            InflaterMade = true;
        }
        return Inflater;
    }

    // Returned rather than thrown, so that ExtractAll can first delete the temporary file and then
    // choose the message. ReadFailed covers a failed seek too.
    enum class TCopied { Whole, Damaged, CrcMismatch, ReadFailed, WriteFailed };

    // Copies an entry's data, inflated, from the device (at dataPos) to fd a
    // chunk at a time: no more than two chunks are held whatever the entry's
    // size. Whole only when the data ends exactly at the stated size with the
    // stated CRC; err holds errno for a failed write.
    TCopied CopyEntry(QIODevice &device, qint64 dataPos, const TLocalFile &f, int fd, int &err)
    {
        if (!device.seek(dataPos))
            return TCopied::ReadFailed;
        In.resize(std::size_t(ChunkBytes));
        Out.resize(std::size_t(ChunkBytes));
        quint64 remaining = f.CompressedSize;
        quint64 total = 0;
        uLong crc = crc32(0L, Z_NULL, 0);
        const auto readChunk = [&](std::size_t &got) {
            // An entry of 600,000 compressed bytes is read as 262,144, 262,144 and 75,712. Capping
            // at `remaining` keeps the read from running into the next entry's header.
            got = std::size_t(std::min<quint64>(remaining, In.size()));
            if (!ReadExact(device, reinterpret_cast<char *>(In.data()), qint64(got)))
                return false;
            remaining -= got;
            return true;
        };
        const auto put = [&](const unsigned char *data, std::size_t size) {
            // The size is tested before the write, so the file never receives more than the header
            // states, however far the data would expand. `total` has 64 bits and cannot wrap
            // against the 32-bit limit.
            total += size;
            if (total > f.UncompressedSize)
                return TCopied::Damaged; // more than stated
            crc = crc32(crc, data, uInt(size));
            if (!FdWriteAll(fd, data, qsizetype(size))) {
                err = errno;
                return TCopied::WriteFailed;
            }
            return TCopied::Whole;
        };

        if (f.CompressionMethod == ZipFormat::MethodStored) {
            while (remaining > 0) {
                std::size_t got = 0;
                if (!readChunk(got))
                    return TCopied::ReadFailed;
                if (const TCopied r = put(In.data(), got); r != TCopied::Whole)
                    return r;
            }
        } else {
            z_stream &zs = Inflate();
            zs.avail_in = 0;
            for (bool ended = false; !ended;) {
                // New input is read only when zlib has used up the old. With nothing remaining,
                // inflate is still called, as it may hold output; if it can make no progress it
                // returns Z_BUF_ERROR, which counts as damaged. That is how a cut stream ends the
                // loop.
                if (zs.avail_in == 0 && remaining > 0) {
                    std::size_t got = 0;
                    if (!readChunk(got))
                        return TCopied::ReadFailed;
                    zs.next_in = In.data();
                    zs.avail_in = uInt(got);
                }
                zs.next_out = Out.data();
                zs.avail_out = uInt(Out.size());
                const int rc = inflate(&zs, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END)
                    return TCopied::Damaged; // bad data, or the data ran out before the stream's end
                // Out is emptied to the file on each pass, so its full size is free for the next
                // one and only Out.size() - avail_out bytes are new.
                if (const TCopied r = put(Out.data(), Out.size() - zs.avail_out); r != TCopied::Whole)
                    return r;
                // Bytes left over after the stream's end are not looked at. The next entry is
                // still found, because WalkEntries steps by the header's sizes and seeks, whatever
                // position the device is left at.
                ended = rc == Z_STREAM_END;
            }
        }
        // Catches an entry that gave too little; too much was already caught in `put`.
        if (total != f.UncompressedSize)
            return TCopied::Damaged;
        if ((total == 0 ? 0 : std::uint32_t(crc)) != f.Crc32)
            return TCopied::CrcMismatch;
        return TCopied::Whole;
    }

    // Compresses the next piece of input into Out from `used` on (growing
    // Out as needed); `finish` ends the stream.
    void DeflateInto(const unsigned char *data, std::size_t size, bool finish, std::size_t &used)
    {
        // Uses Deflater directly, so Deflate() must have made or reset it for this entry. The
        // caller keeps `used` between calls; the bytes of Out before it are the entry's output so
        // far and survive the growth.
        z_stream &zs = Deflater;
        zs.next_in = const_cast<Bytef *>(data);
        zs.avail_in = uInt(size);
        for (;;) {
            // Keeps at least 4,096 bytes of room for each deflate call. An empty Out grows to
            // 65,536 at once, and after that it doubles.
            if (Out.size() - used < 4096)
                Out.resize(std::max<std::size_t>(Out.size() * 2, used + 64 * 1024));
            // zlib counts room in a 32-bit uInt, so a very large buffer is offered in pieces of at
            // most 1 GiB.
            const std::size_t room = std::min<std::size_t>(Out.size() - used, 1u << 30);
            zs.next_out = Out.data() + used;
            zs.avail_out = uInt(room);
            const int rc = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
            used += room - zs.avail_out;
            if (rc == Z_STREAM_ERROR)
                throw EZipFileError(QStringLiteral("zlib: deflate failed"));
            // Without `finish`, used-up input is not enough: if the room was also filled, zlib may
            // hold more output, so another pass is made. With `finish`, only the stream's end will
            // do. Z_BUF_ERROR is no failure here and just leads to the next pass.
            if (finish ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0))
                return;
        }
    }
};


// One source of an archive, read and compressed ahead of the writer.
struct TPreparedEntry
{
    // Pending is the state before PrepareEntry has run. Only File fills Crc, Size and Data; a Link
    // makes the writer leave the source out.
    enum TKind { Pending, Folder, File, Link };
    TKind Kind = Pending;
    bool HasTime = false;
    qint64 ModifiedSeconds = 0;
    std::uint32_t Crc = 0;
    // Kept in 64 bits so that a file too large for a ZIP entry reaches the writer with a size it
    // can recognise.
    quint64 Size = 0;
    std::vector<unsigned char> Data; // the compressed file
};

// Reads a source and compresses it with the codec. A link to a folder
// stands for the folder (walks never enter one, but a caller may name one);
// any other link is left out and never read through: lstat first, and
// O_NOFOLLOW for a file that became a link since.
void PrepareEntry(const QString &source, TZipCodec &codec, TPreparedEntry &p)
{
    // An entry without a source path becomes a folder with no time of its own; SaveToFile then
    // gives it the current time.
    if (source.isEmpty()) {
        p.Kind = TPreparedEntry::Folder;
        return;
    }
    const QByteArray native = QFile::encodeName(source);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        throw EFOpenError(source, QString::fromStdString(ErrnoText(errno))); // listed, then gone
    if (S_ISLNK(st.st_mode)) {
        struct stat target{};
        // stat follows the link, so a link that leads nowhere fails here and is left out like a
        // link to a file.
        if (::stat(native.constData(), &target) != 0 || !S_ISDIR(target.st_mode)) {
            p.Kind = TPreparedEntry::Link;
            return;
        }
        // From here on the type and the time are those of the folder the link leads to.
        st = target;
    }
    p.HasTime = true;
    p.ModifiedSeconds = st.st_mtim.tv_sec;
    if (S_ISDIR(st.st_mode)) {
        p.Kind = TPreparedEntry::Folder;
        return;
    }
    TFd in(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.Get() < 0 && errno == ELOOP) {
        p.Kind = TPreparedEntry::Link;
        return;
    }
    // The facts are taken again from the open file, since the path may have come to mean another
    // file after lstat. Type and time then belong to the very bytes that are read.
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0)
        throw EFOpenError(source, QString::fromStdString(ErrnoText(errno)));
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(source, QString::fromStdString(ErrnoText(EINVAL)));
    p.ModifiedSeconds = st.st_mtim.tv_sec;
    codec.Deflate();
    codec.In.resize(std::size_t(ChunkBytes));
    std::size_t used = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 size = 0;
    // The read that returns nothing is a working pass too: it ends the deflate stream. An empty
    // file therefore still gets a valid stream of two bytes, with size and CRC 0.
    for (;;) {
        const ssize_t n = ::read(in.Get(), codec.In.data(), codec.In.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(source, QString::fromStdString(ErrnoText(errno)));
        size += quint64(n);
        if (size > std::numeric_limits<std::uint32_t>::max())
            break; // too large for an entry: the writer says so
        crc = crc32(crc, codec.In.data(), uInt(n));
        codec.DeflateInto(codec.In.data(), std::size_t(n), n == 0, used);
        if (n == 0)
            break;
    }
    p.Kind = TPreparedEntry::File;
    p.Size = size;
    p.Crc = size == 0 ? 0 : std::uint32_t(crc);
    // Copied and not moved out, so the codec's buffer keeps its capacity for the next entry.
    p.Data.assign(codec.Out.begin(), codec.Out.begin() + std::ptrdiff_t(used));
}

// Reads and compresses the sources of an archive on a few threads, a bounded
// number of entries ahead of the writer, which takes them in order. Each
// thread keeps its zlib stream for every entry it compresses. An archive of
// a few entries is prepared on the writer's thread with the archive's own.
class TZipCompressors
{
public:
    // The list of sources is held by reference and read from the threads, so it must outlive this
    // object and stay unchanged meanwhile. The object must not move either, because the work
    // function holds its address.
    TZipCompressors(const std::vector<QString> &sources, TZipCodec &own)
        : FThreads(TOrderedWork<TPreparedEntry>::ThreadsFor(sources.size(), 8, 4)), FOwn(own)
    {
        for (int t = 0; t < FThreads; ++t)
            FCodecs.push_back(std::make_unique<TZipCodec>());
        FWork = std::make_unique<TOrderedWork<TPreparedEntry>>(
            sources.size(), FThreads, std::max(2, FThreads * 4),
            [this, &sources](std::size_t i, int worker, TPreparedEntry &p) {
                // A worker number below FThreads has a codec of its own, so no two threads share a
                // zlib stream. With no threads at all, no number is below 0 and the archive's own
                // codec is used.
                PrepareEntry(sources[i], worker < FThreads ? *FCodecs[size_t(worker)] : FOwn, p);
            });
    }
    // Entry i, prepared; raises what preparing it raised.
    const TPreparedEntry &Take(int i) { return FWork->Take(size_t(i)); }
    // Entry i is written: its data goes, and the threads may go further.
    void Done(int i) { FWork->Done(size_t(i)); }
    void Stop() { FWork->Stop(); }

private:
    int FThreads;
    TZipCodec &FOwn;
    std::vector<std::unique_ptr<TZipCodec>> FCodecs;
    std::unique_ptr<TOrderedWork<TPreparedEntry>> FWork; // last: stopped before the codecs go
};

} // namespace ZipFileImpl

// The archive object's own streams: for what is compressed or restored on
// its own thread.
struct TZipFile::TCodec : ZipFileImpl::TZipCodec
{
};


using namespace ZipFileImpl;

// The CRC stored for an entry's uncompressed bytes. zlib takes the length as a 32-bit uInt, so the
// data goes in pieces of at most 1 GiB, each continuing the CRC of the last: 3 GiB takes three
// calls.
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
    // Done before the conversion, and the round trip below is compared with this form; compared
    // with `name`, each backslash would look like a lost letter.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray oem = ToOem850(s);
    // A name that comes back unchanged is stored as OEM 850 without a flag. One changed letter
    // makes the whole name UTF-8, and the caller must then set FlagUtf8Name, or readers would take
    // the bytes for OEM.
    utf8 = FromOem850(oem) != s;
    return utf8 ? s.toUtf8() : oem;
}

QString DecodeZipName(const QByteArray &stored, bool utf8)
{
    return utf8 ? QString::fromUtf8(stored) : FromOem850(stored);
}

// Turns an entry's name into a path below the destination; an empty result means the entry is
// refused. "Site A\Sub/" gives "Site A/Sub", while "../x", "a//b" and "C:\x" give nothing. Both
// separators count, so a name with backslashes cannot hide a ".." part. Links on the disk are not
// its concern: OpenFolders deals with those.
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

// Made on first use, so an object that only lists names needs no zlib state. Its streams and
// buffers serve one entry at a time, so two users must not overlap.
TZipFile::TCodec &TZipFile::Codec() const
{
    if (!FCodec)
        FCodec = std::make_unique<TCodec>();
    return *FCodec;
}

// Defined here because deleting the codec needs the full TCodec type, which only this file has.
TZipFile::~TZipFile() = default;

// Tries the most reliable source first: the UTF-8 flag, the Unicode Path field, bytes that happen
// to be valid UTF-8, and last OEM 850. Within a WalkEntries callback the index is 0, whatever the
// entry's place in the archive.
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
    // Each field is a 2-byte id, a 2-byte size and the contents. In the Unicode Path field those
    // are a version byte, a 4-byte CRC and the name, so the name starts at offset 9 and a size of
    // 15 means 10 bytes of name. A field that claims more than is left ends the search without an
    // error.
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
    // Pure ASCII reads the same either way and skips the test. An OEM "ü" is the single byte 0x81,
    // which cannot start a UTF-8 character, so "Müller" in OEM fails the decoding and falls
    // through.
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return std::uint8_t(c) >= 0x80; })) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(raw);
        if (!utf8.hasError())
            return decoded;
    }
    return DecodeZipName(f.FileName, false);
}

// Empty for an index out of range and for entries read from an archive, as WalkEntries clears the
// paths. Unlike EntryName, it does not throw.
QString TZipFile::SourcePath(int index) const
{
    return index >= 0 && size_t(index) < FSourcePaths.size() ? FSourcePaths[size_t(index)] : QString();
}

// Only notes the path and its name in the archive. Whether it exists, and whether it is a file, a
// folder or a link, is found out in SaveToFile, which also replaces the time set here.
void TZipFile::AddFile(const QString &path, std::uint32_t externalAttributes)
{
    QString clean = path;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A lone "/" is left as it is. Without the trimming, fileName() would be empty for a folder
    // given as "A/".
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const QString fileName = QFileInfo(clean).fileName();
    if (!ExcludedName.isEmpty() && fileName.compare(ExcludedName, Qt::CaseInsensitive) == 0)
        return;

    // With the base "/data/sites", "/data/sites/A/x.txt" becomes "A/x.txt". "/data/other/y.txt"
    // would become "../other/y.txt" and so is stored as "y.txt"; the base folder itself gives "."
    // and is stored as "sites".
    QString relative = BaseFolder.isEmpty() ? fileName : QDir(BaseFolder).relativeFilePath(clean);
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        relative = fileName; // outside the base folder: the plain name, never a ".." path

    TLocalFile local;
    bool utf8 = false;
    local.FileName = EncodeZipName(relative, utf8);
    local.GeneralPurposeBitFlag = utf8 ? ZipFormat::FlagUtf8Name : 0;
    // The field has 16 bits. The writer cuts the name to this length, so the stated length and the
    // bytes written agree.
    local.FilenameLength = std::uint16_t(std::min<qsizetype>(local.FileName.size(), 0xFFFF));
    local.LastModFileTimeDate = DosNow();

    TFileHeader central;
    central.FileName = local.FileName;
    central.FilenameLength = local.FilenameLength;
    central.GeneralPurposeBitFlag = local.GeneralPurposeBitFlag;
    central.LastModFileTimeDate = local.LastModFileTimeDate;
    central.ExternalFileAttributes = externalAttributes;

    // The three lists must grow together; SaveToFile pairs them by index.
    Files.push_back(std::move(local));
    CentralDirectory.push_back(std::move(central));
    FSourcePaths.push_back(clean);
}

// Compresses `data` in memory into entry `index`, where GetUncompressed finds it again. Sizes are
// limited to 32 bits, both because the header fields are and because DeflateInto takes its input
// length as a uInt.
void TZipFile::SetUncompressed(int index, const QByteArray &data)
{
    if (index < 0 || index >= Count())
        throw EZipFileError(LoadResString(SZipIndexOutOfRange));
    if (quint64(data.size()) > std::numeric_limits<std::uint32_t>::max())
        throw EZipFileError(Text(SZipTooLarge, {EntryName(index)}));
    TLocalFile &f = Files[size_t(index)];
    TFileHeader &c = CentralDirectory[size_t(index)];
    TCodec &codec = Codec();
    codec.Deflate();
    std::size_t used = 0;
    codec.DeflateInto(reinterpret_cast<const unsigned char *>(data.constData()), std::size_t(data.size()), true,
                      used);
    if (quint64(used) > std::numeric_limits<std::uint32_t>::max())
        throw EZipFileError(Text(SZipTooLarge, {EntryName(index)}));
    f.CompressedData = QByteArray(reinterpret_cast<const char *>(codec.Out.data()), qsizetype(used));
    f.VersionNeededToExtract = ZipFormat::Version;
    // Keeps only the mark for how the name is encoded; bits that describe the old data, such as
    // encryption, no longer apply.
    f.GeneralPurposeBitFlag &= ZipFormat::FlagUtf8Name;
    f.CompressionMethod = ZipFormat::MethodDeflated;
    f.LastModFileTimeDate = DosNow();
    f.Crc32 = ZipCrc32(data);
    f.CompressedSize = std::uint32_t(f.CompressedData.size());
    f.UncompressedSize = std::uint32_t(data.size());
    f.FilenameLength = std::uint16_t(f.FileName.size());
    // The central header repeats these fields and must not differ from the local one, so a field
    // changed above has to be copied here too.
    c.VersionNeededToExtract = f.VersionNeededToExtract;
    c.GeneralPurposeBitFlag = f.GeneralPurposeBitFlag;
    c.CompressionMethod = f.CompressionMethod;
    c.LastModFileTimeDate = f.LastModFileTimeDate;
    c.Crc32 = f.Crc32;
    c.CompressedSize = f.CompressedSize;
    c.UncompressedSize = f.UncompressedSize;
    c.FilenameLength = f.FilenameLength;
}

// Gives the entry's bytes only when both size and CRC agree with its header. Damage throws
// EZipFileError and a wrong CRC throws EZipFileCRCError, so callers can tell them apart. The entry
// needs its compressed data in memory, which ReadEntries loads and the walk in ExtractAll does
// not.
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

// Returns false only when OnProgress asks to stop. QSaveFile writes to a temporary file and
// replaces the target at commit, so a stop or an exception leaves an existing archive as it was.
bool TZipFile::SaveToFile(const QString &zipFileName)
{
    FSkipped.clear();
    QSaveFile out(zipFileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(zipFileName, out.errorString());
    // The end record counts entries in 16 bits, so 65,535 is the most it can state.
    if (Files.size() > 0xFFFF)
        throw EZipFileError(Text(SZipTooLarge, {zipFileName}));

    // The position in the archive of the next byte. `write` throws once it passes what 32 bits
    // hold, which is why the later casts of offsets and sizes to 32 bits lose nothing.
    quint64 offset = 0;
    auto write = [&](const char *bytes, qint64 size) {
        if (out.write(bytes, size) != size)
            throw EWriteError(zipFileName, out.errorString());
        offset += quint64(size);
        if (offset > std::numeric_limits<std::uint32_t>::max())
            throw EZipFileError(Text(SZipTooLarge, {zipFileName}));
    };

    std::vector<QString> sources(Files.size());
    for (size_t i = 0; i < Files.size(); ++i)
        sources[i] = SourcePath(int(i));
    TZipCompressors compressors(sources, Codec());
    // Marks the entries that really went into the file, so the links can be dropped from the lists
    // afterwards.
    std::vector<bool> written(Files.size(), false);
    QByteArray header;
    const int last = Count() - 1;
    for (int i = 0; i < Count(); ++i) {
        bool goOn = true;
        // Called before Take, so the name shows while the entry is still being compressed. `last`
        // is the highest index, not the count.
        if (OnProgress)
            OnProgress(this, i, goOn, EntryName(i), last);
        if (!goOn) {
            out.cancelWriting();
            return false;
        }
        TLocalFile &f = Files[size_t(i)];
        TFileHeader &c = CentralDirectory[size_t(i)];
        const TPreparedEntry &p = compressors.Take(i);
        if (p.Kind == TPreparedEntry::Link) {
            FSkipped << sources[size_t(i)];
            continue;
        }
        if (p.Kind == TPreparedEntry::File) {
            // Here a source that PrepareEntry stopped reading for its size becomes an error. The
            // compressed size is tested as well, since data that does not compress grows a little.
            if (p.Size > std::numeric_limits<std::uint32_t>::max() ||
                p.Data.size() > std::numeric_limits<std::uint32_t>::max())
                throw EZipFileError(Text(SZipTooLarge, {EntryName(i)}));
            f.GeneralPurposeBitFlag &= ZipFormat::FlagUtf8Name;
            f.CompressionMethod = ZipFormat::MethodDeflated;
            f.Crc32 = p.Crc;
            f.CompressedSize = std::uint32_t(p.Data.size());
            f.UncompressedSize = std::uint32_t(p.Size);
            // What was found on the disk decides, whatever attributes AddFile was given.
            c.ExternalFileAttributes &= ~ZipFormat::AttrDirectory;
        } else {
            // The trailing slash is what marks a folder entry when the archive is read back. The
            // test keeps a second save of the same object from adding another.
            if (!f.FileName.endsWith('/'))
                f.FileName.append('/');
            f.CompressionMethod = ZipFormat::MethodStored;
            f.Crc32 = 0;
            f.CompressedSize = 0;
            f.UncompressedSize = 0;
            c.FileName = f.FileName;
            c.ExternalFileAttributes = ZipFormat::AttrDirectory;
        }
        // The bytes are written from p.Data, so the object does not gather the contents of the
        // files it has archived.
        f.CompressedData = QByteArray();
        f.VersionNeededToExtract = ZipFormat::Version;
        f.FilenameLength = std::uint16_t(std::min<qsizetype>(f.FileName.size(), 0xFFFF));
        if (p.HasTime)
            f.LastModFileTimeDate = QDateTimeToDosDateTime(QDateTime::fromSecsSinceEpoch(p.ModifiedSeconds));
        else
            f.LastModFileTimeDate = DosNow();
        c.VersionNeededToExtract = f.VersionNeededToExtract;
        c.GeneralPurposeBitFlag = f.GeneralPurposeBitFlag;
        c.CompressionMethod = f.CompressionMethod;
        c.LastModFileTimeDate = f.LastModFileTimeDate;
        c.Crc32 = f.Crc32;
        c.CompressedSize = f.CompressedSize;
        c.UncompressedSize = f.UncompressedSize;
        c.FilenameLength = f.FilenameLength;
        // Must be taken before the header is written. If the first entry has an 8-byte name and
        // 100 bytes of data, the second starts at 30 + 8 + 100 = 138.
        c.RelativeOffsetOfLocalHeader = std::uint32_t(offset);

        // The order and widths below are the ZIP format's and add up to LocalHeaderSize. CRC and
        // sizes can stand in front because the data is already compressed; no descriptor after the
        // data is needed, a form WalkEntries refuses.
        header.clear();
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
        write(header.constData(), header.size());
        write(reinterpret_cast<const char *>(p.Data.data()), qint64(p.Data.size()));
        written[size_t(i)] = true;
        // Only after the last use of `p`, whose data is given up here.
        compressors.Done(i);
    }
    compressors.Stop();

    // The links left out are no entries of this archive.
    if (!FSkipped.isEmpty()) {
        // All three lists are rebuilt in the same order to stay parallel. If the third of five
        // sources was a link, entries 3 and 4 become 2 and 3. This has to come before the central
        // directory and the counts, which are made from what is left; the offsets stay right, as a
        // link wrote nothing.
        std::vector<TLocalFile> files;
        std::vector<TFileHeader> central;
        std::vector<QString> sources;
        for (size_t i = 0; i < Files.size(); ++i)
            if (written[i]) {
                files.push_back(std::move(Files[i]));
                central.push_back(std::move(CentralDirectory[i]));
                sources.push_back(std::move(FSourcePaths[i]));
            }
        Files.swap(files);
        CentralDirectory.swap(central);
        FSourcePaths.swap(sources);
    }

    const quint64 centralStart = offset;
    QByteArray central;
    // One record of 46 bytes plus the name for each entry, in the order of the local headers.
    // Readers that list an archive from its directory depend on the offset stored here.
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
    write(central.constData(), central.size());

    EndOfCentralDirectory = TEndOfCentralDir();
    EndOfCentralDirectory.TotalNumberOfEntriesOnThisDisk = std::uint16_t(Count());
    EndOfCentralDirectory.TotalNumberOfEntries = std::uint16_t(Count());
    EndOfCentralDirectory.SizeOfTheCentralDirectory = std::uint32_t(central.size());
    EndOfCentralDirectory.OffsetOfStartOfCentralDirectory = std::uint32_t(centralStart);
    QByteArray end;
    ZipPut32(end, ZipFormat::EndSignature);
    // The two zeros are disk numbers, as the archive is one file; the zero at the end is the
    // length of the comment.
    ZipPut16(end, 0);
    ZipPut16(end, 0);
    ZipPut16(end, EndOfCentralDirectory.TotalNumberOfEntriesOnThisDisk);
    ZipPut16(end, EndOfCentralDirectory.TotalNumberOfEntries);
    ZipPut32(end, EndOfCentralDirectory.SizeOfTheCentralDirectory);
    ZipPut32(end, EndOfCentralDirectory.OffsetOfStartOfCentralDirectory);
    ZipPut16(end, 0);
    write(end.constData(), end.size());

    // Until this succeeds the target is untouched. A failure to replace it shows only here, so the
    // result must be checked.
    if (!out.commit())
        throw EWriteError(zipFileName, out.errorString());
    return true;
}

int TZipFile::ReadEntries(QIODevice &device, const QString &archiveName,
                          const std::function<bool(int, int)> &entry)
{
    // The callback finds the entry, with its compressed data, at index 0, so it calls EntryName(0)
    // and GetUncompressed(0); the index it is given is only the entry's place in the archive.
    return WalkEntries(device, archiveName, true, [&](int index, int total, qint64) { return entry(index, total); });
}

int TZipFile::WalkEntries(QIODevice &device, const QString &archiveName, bool readData,
                          const std::function<bool(int, int, qint64)> &entry)
{
    // Returns the number of entries, or the index of the entry at which the callback returned
    // false. The central directory is not used, only the local headers one after another. Whatever
    // the object held before is replaced.
    const qint64 size = device.size();
    auto damaged = [&](const char *why) {
        return EZipFileError(Text(SZipDamaged, {archiveName, QString::fromLatin1(why)}));
    };

    // The first local header stands at a multiple of four bytes.
    qint64 start = -1;
    {
        const qint64 chunk = 1 << 16;
        QByteArray buf;
        // Other data may stand before the archive, so the file is searched in blocks of 65,536
        // bytes. A signature at offset 8 is found and one at offset 6 is not. An end record at
        // offset 0 means an archive without entries; a file of no bytes is no archive at all.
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
        // Leaves the device just behind the name, where the extra field starts. The second pass
        // relies on this and reads the extra field, and then the data, without seeking.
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
        // With the header at 0, a name of 8 bytes and an extra field of 4, the data starts at 42.
        // Testing the end against the file's size before anything is allocated means a header
        // cannot ask for more memory than the file has bytes.
        h.DataPos = namePos + f.FilenameLength + f.ExtraFieldLength;
        if (h.DataPos + qint64(f.CompressedSize) > size)
            throw damaged("an entry's data is cut short");
        f.FileName.resize(f.FilenameLength);
        if (!ReadExact(device, f.FileName.data(), f.FilenameLength))
            throw damaged("an entry's name is cut short");
        const QString name = DecodeZipName(f.FileName, (f.GeneralPurposeBitFlag & ZipFormat::FlagUtf8Name) != 0);
        if (f.GeneralPurposeBitFlag & ZipFormat::FlagEncrypted)
            throw EZipFileError(Text(SZipUnsupported, {name, QStringLiteral("encrypted")}));
        // Such a header does not give the compressed size, and without that the next header cannot
        // be found.
        if (f.GeneralPurposeBitFlag & ZipFormat::FlagDataDescriptor)
            throw EZipFileError(Text(SZipUnsupported, {name, QStringLiteral("sizes stand after the data")}));
        if (f.CompressionMethod != ZipFormat::MethodStored && f.CompressionMethod != ZipFormat::MethodDeflated)
            throw EZipFileError(
                Text(SZipUnsupported, {name, QStringLiteral("compression method %1").arg(f.CompressionMethod)}));
        // Stored data is copied as it stands, so two different sizes cannot both be true.
        if (f.CompressionMethod == ZipFormat::MethodStored && f.CompressedSize != f.UncompressedSize)
            throw damaged("a stored entry's sizes differ");
        return true;
    };

    // Counting pass: the whole structure, before anything is extracted.
    int total = 0;
    // Damage in the headers is thrown here, before the first callback, so ExtractAll has not yet
    // written a file. The pass also gives the total for the progress. It ends because each step
    // moves on by at least the 30 bytes of a header.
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
        // The result can be ignored: the counting pass found a header at this same position, and a
        // read error throws.
        readHeader(pos, h);
        TLocalFile &f = h.File;
        f.ExtraField.resize(f.ExtraFieldLength);
        if (!ReadExact(device, f.ExtraField.data(), f.ExtraFieldLength))
            throw damaged("an entry's extra field is cut short");
        if (readData) {
            f.CompressedData.resize(qsizetype(f.CompressedSize));
            if (!ReadExact(device, f.CompressedData.data(), f.CompressedSize))
                throw damaged("an entry's data is cut short");
        }
        pos = h.DataPos + qint64(f.CompressedSize);
        // Only the current entry is kept, so memory does not grow with the number of entries. When
        // the callback stops the walk, that entry stays in Files; after a full walk the list is
        // empty.
        Files.clear();
        CentralDirectory.clear();
        FSourcePaths.clear();
        Files.push_back(std::move(f));
        if (!entry(index, total - 1, h.DataPos))
            return index;
    }
    Files.clear();
    return total;
}

// Restores the archive below destFolder and returns false only when a callback stopped it. An
// exception ends the whole run; in both cases the files restored so far stay. Entries left out are
// gathered in FSkipped and do not change the result.
bool TZipFile::ExtractAll(const QString &zipFileName, const QString &destFolder)
{
    FSkipped.clear();
    QFile in(zipFileName);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(zipFileName, in.errorString());

    QDir().mkpath(destFolder);
    // The destination itself may be a link, as the caller chose it; the ban on links holds for
    // what lies below. A folder that mkpath could not make shows up here as a failed open.
    TFd root(::open(QFile::encodeName(destFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        throw EFCreateError(destFolder, QString::fromStdString(ErrnoText(errno)));

    bool stopped = false;
    std::mt19937 random(std::random_device{}());
    TCodec &codec = Codec();
    WalkEntries(in, zipFileName, false, [&](int index, int total, qint64 dataPos) {
        // Always entry 0, since the walk holds one entry at a time.
        const QString name = EntryName(0);
        bool goOn = true;
        if (OnProgress)
            OnProgress(this, index, goOn, name, total);
        if (!goOn) {
            stopped = true;
            return false;
        }
        const QString relative = SafeRelativeEntryPath(name);
        if (relative.isEmpty()) {
            FSkipped << name;
            return true;
        }
        const bool folderEntry = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        QStringList parts = relative.split(QLatin1Char('/'));
        // "Site A/x.txt" gives the folder "Site A" and the leaf "x.txt"; "Site A/Sub/" has no
        // leaf, and all its parts are folders to make.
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
        // OpenFolders has already made the folder, so nothing is left to do.
        if (folderEntry)
            return true;

        const QByteArray leafName = QFile::encodeName(leaf);
        struct stat st{};
        // Looks at the name itself, so a link counts as something that exists, even one that leads
        // nowhere, and the overwrite question is asked for it.
        if (::fstatat(folder.Get(), leafName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode))
                throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(EISDIR))}));
            // Without a handler existing files are replaced. `replace` false passes over this one
            // file, while `go` false ends the restore.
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
            // The prefix, 200 bytes of the name, a dot, at most 7 base-36 digits and ".part" make
            // 214 bytes, which stays under the usual limit of 255 for a name even when the leaf is
            // long.
            temp = "." + leafName.left(200) + "." + QByteArray::number(quint32(random()), 36) + ".part";
            // O_EXCL accepts only a name that does not exist yet, so nothing already there is
            // opened. A clash leads to another random name, up to 100 times; any other error ends
            // the attempts.
            file = TFd(::openat(folder.Get(), temp.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (file.Get() < 0 && errno != EEXIST)
                break;
        }
        if (file.Get() < 0)
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(errno))}));
        const std::int32_t dos = Files[0].LastModFileTimeDate;
        // Each outcome but Whole deletes the temporary file before it throws, so an existing file
        // of that name keeps its old contents.
        switch (codec.CopyEntry(in, dataPos, Files[0], file.Get(), err)) {
        case TCodec::TCopied::Whole:
            break;
        case TCodec::TCopied::WriteFailed:
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileError(Text(SZipCannotWrite, {name, QString::fromStdString(ErrnoText(err))}));
        case TCodec::TCopied::CrcMismatch:
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileCRCError(Text(SZipCRCError, {name}));
        case TCodec::TCopied::ReadFailed:
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileError(Text(SZipDamaged, {zipFileName, QStringLiteral("an entry's data is cut short")}));
        case TCodec::TCopied::Damaged:
            ::unlinkat(folder.Get(), temp.constData(), 0);
            throw EZipFileError(Text(SZipEntryDamaged, {name}));
        }
        // An entry whose time is no valid date keeps the time of writing. The time is set while
        // the file is still open under its temporary name, so it appears under its real name
        // complete.
        const QDateTime when = DosDateTimeToQDateTime(dos);
        if (when.isValid()) {
            const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
            ::futimens(file.Get(), times);
        }
        // Some file systems report a failed write only at close, so a failed close skips the
        // rename. Release gives up the descriptor first, so it is not closed twice. errno is saved
        // before unlinkat can change it.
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
