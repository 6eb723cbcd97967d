/*
 * Reads regular files into memory and replaces files through a temporary one, turning errno values
 * into results with a reason and a retry hint. A read checks the file type by name, opens without
 * blocking, checks the open descriptor again, then loops until the end or the limit. A write
 * resolves links, creates the temporary file, sets its permissions, writes, flushes and closes it,
 * and renames it last, so every earlier failure leaves the target untouched. The only shared state
 * is the atomic flush switch and the counter behind temporary names.
 */
#include "platform/UnitFileIO.h"
#include "platform/UnitFd.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIOImpl {

// Errors after which the same call may succeed a moment later.
bool IsTransient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EBUSY || error == ETXTBSY;
}

TFileIOResult Failure(int error, bool creating = false)
{
    TFileIOResult r;
    r.Success = false;
    r.Transient = IsTransient(error);
    r.Creating = creating;
    r.Reason = SystemErrorText(error);
    return r;
}

// Transient stays false here, since waiting does not turn a folder or a device into a regular
// file.
TFileIOResult NotRegular(const struct stat &st)
{
    TFileIOResult r;
    r.Success = false;
    r.Reason = S_ISDIR(st.st_mode) ? SystemErrorText(EISDIR) : QStringLiteral("Not a regular file");
    return r;
}

// A name beside the target that no other writer uses.
QByteArray TemporaryName(const QByteArray &target)
{
    // The process id separates programs and the counter separates calls and threads within one:
    // "/a/b.txt" may give "/a/.b.txt.123-0.tmp". Staying in the target's folder keeps the later
    // rename within one file system.
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    // File names are commonly limited to 255 bytes; cutting at 200 leaves room for the dots, the
    // two numbers and the suffix.
    if (name.size() > 200)
        name.truncate(200);
    return folder + '.' + name + '.' + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(counter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

} // namespace FileIOImpl

std::atomic<bool> FileSyncToDisk{true};

QString SystemErrorText(int error)
{
    char buffer[256];
    // This form of strerror_r may return a fixed text and leave the buffer unused, so the returned
    // pointer is what counts.
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

TFileIOResult ReadRegularFile(const QString &path, QByteArray &bytes)
{
    return ReadRegularFile(path, bytes, -1);
}

TFileIOResult ReadRegularFile(const QString &path, QByteArray &bytes, qsizetype limit, TReadFileFacts *facts)
{
    using namespace FileIOImpl;
    bytes.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return Failure(errno);
    // lstat described the link itself; for a link, stat then fetches the type of the file behind
    // it.
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(native.constData(), &st) != 0)
        return Failure(errno);
    if (!S_ISREG(st.st_mode))
        return NotRegular(st);
    // A name that was no link must not have become one since.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (link ? 0 : O_NOFOLLOW);
    int fd;
    do
        fd = ::open(native.constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Failure(errno);
    TFd file(fd);
    // Checked again on what was opened: the name may have been replaced since.
    if (::fstat(fd, &st) != 0)
        return Failure(errno);
    if (!S_ISREG(st.st_mode))
        return NotRegular(st);
    // One read of the expected size, one more to see the end; a file that
    // grows meanwhile is read on to its end. A look at the start stops once
    // it has what the file held when opened.
    qsizetype capacity = qsizetype(st.st_size) + 1;
    if (limit >= 0)
        capacity = std::min(capacity, limit);
    // For a 100-byte file without a limit the capacity is 101: one read brings 100 bytes and the
    // next returns 0. With a limit of 16, both capacity and enough are 16, and one full read ends
    // the loop.
    const qsizetype enough = limit >= 0 ? std::min(qsizetype(st.st_size), limit) : -1;
    bytes.resize(capacity);
    qsizetype used = 0;
    for (;;) {
        if (used == capacity) {
            // This also ends a read with limit 0 before any system call. Past this point the
            // capacity is at least 1, so doubling really enlarges it.
            if (limit >= 0 && used >= limit)
                break;
            capacity = limit >= 0 ? std::min(capacity * 2, limit) : capacity * 2;
            bytes.resize(capacity);
        }
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(capacity - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because releasing the buffer may change errno.
            const int error = errno;
            bytes.clear();
            return Failure(error);
        }
        if (n == 0)
            break;
        used += n;
        // A file that reports size 0 gives enough = 0 and does not stop here; it is read until its
        // end or the limit, as some system files report 0 yet have content.
        if (enough > 0 && used >= enough)
            break;
    }
    bytes.truncate(used);
    // Filled only on success. Size is what the file held when opened, so it can differ from the
    // number of bytes returned.
    if (facts) {
        facts->Size = qint64(st.st_size);
        facts->ModifiedSeconds = qint64(st.st_mtim.tv_sec);
        facts->ThroughLink = link;
    }
    return {};
}

TFileIOResult WriteFileAtomically(const QString &path, QByteArrayView bytes, int newFileMode)
{
    using namespace FileIOImpl;
    QByteArray target = QFile::encodeName(path);
    // A link is followed to the file it names, which is what gets replaced.
    struct stat st{};
    bool exists = false;
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char resolved[PATH_MAX];
            if (!::realpath(target.constData(), resolved))
                return Failure(errno, true);
            // From here on the real file is the target, so the temporary file lands beside it and
            // the rename leaves the link in place.
            target = resolved;
            if (::stat(target.constData(), &st) != 0)
                return Failure(errno, true);
        }
        if (!S_ISREG(st.st_mode)) {
            TFileIOResult r = NotRegular(st);
            r.Creating = true;
            return r;
        }
        exists = true;
    } else if (errno != ENOENT) {
        return Failure(errno, true);
    }

    QByteArray temporary;
    int fd = -1;
    // O_EXCL refuses an existing name, such as a leftover from an earlier run; each attempt then
    // takes a new counter value.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return Failure(errno, true);
    }
    if (fd < 0)
        return Failure(EEXIST, true);
    TFd file(fd);
    // The error arrives as an argument, read before close and unlink can overwrite errno. Creating
    // stays false, as the new file already exists by now.
    auto fail = [&](int error) {
        if (file.Get() >= 0)
            file.Close();
        ::unlink(temporary.constData());
        return Failure(error);
    };
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode >= 0 ? mode_t(newFileMode) : mode_t(0);
    // fchmod is not subject to the umask, so the bits are set exactly. Without an old file or a
    // requested mode, the bits from open stand.
    if ((exists || newFileMode >= 0) && ::fchmod(fd, mode) != 0)
        return fail(errno);
    if (!FdWriteAll(fd, bytes.data(), bytes.size()))
        return fail(errno);
    // EINVAL and EROFS mean the descriptor does not support syncing, which does not count as a
    // failed write.
    if (FileSyncToDisk.load(std::memory_order_relaxed) && ::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    // Closed before the rename so that a late write error still leaves the old file in place.
    if (!file.Close())
        return fail(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return {};
}

int FilePermissionBits(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
