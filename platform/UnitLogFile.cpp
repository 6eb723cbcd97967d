#include "platform/UnitLogFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace UnitLogFileImpl {

// Makes the missing folders of `path`, private to the user as the state
// folder should be; folders already there are left as they are.
bool MakeFolders(const QByteArray &path)
{
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Holds the file's lock for one write (other processes may write it too).
struct TFileLock
{
    int Fd;
    explicit TFileLock(int fd) : Fd(fd)
    {
        while (::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TFileLock() { ::flock(Fd, LOCK_UN); }
};

const char *LevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "message";
}

struct THandlerState
{
    std::mutex Lock;
    std::shared_ptr<TLogFile> File;
};

// Never destroyed: Qt and other threads may still log while the program's
// statics go away.
THandlerState &State()
{
    static THandlerState *const state = new THandlerState;
    return *state;
}

std::shared_ptr<TLogFile> CurrentFile()
{
    std::lock_guard<std::mutex> lock(State().Lock);
    return State().File;
}

// Never logs itself: a message from here would come straight back.
void Handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    line.append('\n');
    FdWriteAll(STDERR_FILENO, line.constData(), line.size());
    if (const auto file = CurrentFile())
        file->Write(LogFileRecord(type, context.category, message, QDateTime::currentDateTime()));
}

} // namespace UnitLogFileImpl

TLogFile::TLogFile(const QString &path, qint64 cap)
    : FPath(path), FName(QFile::encodeName(path)), FOldName(QFile::encodeName(path + QStringLiteral(".1"))),
      FCap(std::max<qint64>(cap, 2))
{
}

void TLogFile::Report(const char *what)
{
    if (FReported)
        return;
    FReported = true;
    std::fprintf(stderr, "log file %s: %s: %s\n", FName.constData(), what, std::strerror(errno));
}

bool TLogFile::Open()
{
    const qsizetype slash = FName.lastIndexOf('/');
    if (slash > 0 && !UnitLogFileImpl::MakeFolders(FName.left(slash))) {
        Report("folder not made");
        return false;
    }
    FFd = TFd(::open(FName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (FFd.Get() < 0) {
        Report("not opened");
        return false;
    }
    return true;
}

bool TLogFile::Write(QByteArrayView record)
{
    QByteArray cut;
    if (record.size() > FCap) {
        cut = record.first(FCap - 1).toByteArray();
        cut.append('\n');
        record = cut;
    }
    std::lock_guard<std::mutex> guard(FLock);
    // A few rounds at most: another process may turn the file over between
    // our open and our lock, and then we follow the name to the new file.
    for (int round = 0; round < 4; ++round) {
        if (FFd.Get() < 0 && !Open())
            return false;
        UnitLogFileImpl::TFileLock lock(FFd.Get());
        struct stat mine, named;
        if (::fstat(FFd.Get(), &mine) != 0) {
            Report("not measured");
            return false;
        }
        if (::stat(FName.constData(), &named) != 0 || named.st_ino != mine.st_ino || named.st_dev != mine.st_dev) {
            FFd = TFd(); // turned over or removed meanwhile
            continue;
        }
        if (mine.st_size > 0 && mine.st_size + record.size() > FCap) {
            if (::rename(FName.constData(), FOldName.constData()) != 0) {
                Report("not turned over");
                return false;
            }
            FFd = TFd();
            continue;
        }
        if (!FdWriteAll(FFd.Get(), record.data(), record.size())) {
            Report("not written");
            return false;
        }
        return true;
    }
    return false;
}

QByteArray LogFileRecord(QtMsgType type, const char *category, const QString &message, const QDateTime &time)
{
    QByteArray record = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    record.append(' ');
    record.append(UnitLogFileImpl::LevelName(type));
    record.append(' ');
    record.append(category && *category ? category : "default");
    record.append(": ");
    const QByteArray text = message.toUtf8();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.append("\n    ");
        } else {
            record.append(c);
        }
    }
    record.append('\n');
    return record;
}

QString DefaultLogFilePath()
{
    const QString own = qEnvironmentVariable("TESSALY_LOG_FILE");
    if (!own.isEmpty())
        return own;
    // A relative state folder is to be ignored, as the XDG rules say.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QStringLiteral("/Tessaly/tessaly.log");
}

QtMessageHandler InstallLogHandler(std::shared_ptr<TLogFile> file)
{
    auto &state = UnitLogFileImpl::State();
    {
        std::lock_guard<std::mutex> lock(state.Lock);
        state.File.swap(file);
    }
    // The file replaced is closed here, outside the lock.
    file.reset();
    return qInstallMessageHandler(UnitLogFileImpl::Handler);
}
