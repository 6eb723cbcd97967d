/*
 * Picks a folder for a byte trace and puts the finished file there under a free name.
 * WriteTraceFile encodes the lines, fills a temporary file in the folder from TraceFolder and
 * tries the names from Numbered until one can be claimed. Where hard links do not work, it writes
 * to the numbered name directly. A file that cannot be created or written gives an empty path, not
 * an exception.
 */
#include "comms/links/UnitTraceFile.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitFd.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TraceFileImpl {

// "RS232Trace_x.TXT" -> "RS232Trace_x_2.TXT"
QString Numbered(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral("_%1").arg(n);
    // Without an extension the number goes at the end: "Trace" with 3 gives "Trace_3".
    if (dot < 0)
        return fileName + suffix;
    return fileName.left(dot) + suffix + fileName.mid(dot);
}

} // namespace TraceFileImpl

QString TraceLogFolder()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    // A relative value is treated like an unset one, as the folder would otherwise depend on the
    // working folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = base + QStringLiteral("/Tessaly");
    const QByteArray path = QFile::encodeName(folder);
    if (!QFileInfo(folder).isDir()) {
        // Only the parents come from mkpath; the last folder is left to mkdir, which gives it
        // owner-only access from the start.
        QDir().mkpath(base);
        ::mkdir(path.constData(), 0700);
    }
    return folder;
}

QString TraceFolder()
{
    const QString current = QDir::currentPath();
    // Creating a file in a folder needs both write and search permission.
    if (::access(QFile::encodeName(current).constData(), W_OK | X_OK) == 0)
        return current;
    return TraceLogFolder();
}

QString TraceTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-HHmmss"));
}

QString WriteTraceFile(const QString &fileName, const QStringList &lines)
{
    using namespace TraceFileImpl;
    // Plain names only: the name is ours, but never let it leave the folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..") ||
        fileName == QLatin1String("."))
        return {};
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(ToWin1252(line));
        bytes.append("\r\n");
    }
    const QString folder = TraceFolder();
    // Written whole beside the target, then linked to a name nobody has:
    // link() refuses an existing name, so no trace is ever overwritten and
    // no reader sees half a file.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.trace-XXXXXX"));
    // The call replaces the X characters in place, so temp then holds the real name for the later
    // link and unlink.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    ::fchmod(fd, 0600);
    // The data must be on disk before the trace gets its name. If writing or syncing fails, the
    // loop is skipped and the result stays empty.
    const bool written = FdWriteAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    QString result;
    bool linkable = true;
    for (int n = 1; written && n <= 1000 && result.isEmpty(); ++n) {
        const QString path = folder + QLatin1Char('/') + Numbered(fileName, n);
        const QByteArray target = QFile::encodeName(path);
        // A name already taken matches none of the three branches, so the loop simply goes on to
        // the next number.
        if (linkable && ::link(temp.constData(), target.constData()) == 0) {
            result = path;
        } else if (linkable && errno != EEXIST) {
            // A file system without hard links: create the name exclusively.
            linkable = false;
            // Cancels the loop's increment so the same number is tried again with open: a failure
            // at 1 goes to 0 and back to 1.
            --n;
        } else if (!linkable) {
            const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (out < 0 && errno == EEXIST)
                continue;
            if (out < 0)
                break;
            const bool ok = FdWriteAll(out, bytes.constData(), bytes.size());
            ::close(out);
            // A partly written file is removed, so that its name never stands for an incomplete
            // trace.
            if (ok)
                result = path;
            else
                ::unlink(target.constData());
            break;
        }
    }
    ::unlink(temp.constData());
    return result;
}
