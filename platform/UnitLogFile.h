#pragma once
// Where the program's diagnostics go. Every message the logging rules let
// through (warnings and above by default; debug with Qt's rules, e.g.
// QT_LOGGING_RULES="tessaly.*.debug=true") is written to standard error and
// to a log file in the user's state folder: $XDG_STATE_HOME, else
// ~/.local/state, then "Tessaly/tessaly.log". TESSALY_LOG_FILE names another
// file. The file is capped: a record that would take it past the cap first
// turns it into "tessaly.log.1" (dropping the one before) and starts anew.
//
//   InstallLogHandler(std::make_shared<TLogFile>(DefaultLogFilePath()));
//
// Installed once by the program, before anything logs; tests install it with
// a file (and a small cap) of their own and put the previous handler back.
#include "platform/UnitFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>

class TLogFile
{
public:
    static constexpr qint64 DefaultCap = 1024 * 1024;

    // Nothing is opened until the first record; the folders on the way are
    // made then, private to the user.
    explicit TLogFile(const QString &path, qint64 cap = DefaultCap);
    TLogFile(const TLogFile &) = delete;
    TLogFile &operator=(const TLogFile &) = delete;

    QString Path() const { return FPath; }
    // The earlier file, kept when the file turns over.
    QString OldPath() const { return FPath + QStringLiteral(".1"); }
    qint64 Cap() const { return FCap; }

    // Appends one record (a whole line) with one write. Safe from any thread,
    // and beside another process writing the same file: the file is locked
    // while it is measured, turned over and written. A record longer than the
    // cap is cut to it. False when the file cannot be written; the reason goes
    // to standard error, once.
    bool Write(QByteArrayView record);

private:
    bool Open();
    void Report(const char *what);

    std::mutex FLock;
    const QString FPath;
    const QByteArray FName;
    const QByteArray FOldName;
    const qint64 FCap;
    TFd FFd;
    bool FReported = false;
};

// The line a message becomes in the file: local time, level, category and
// the message; a message's further lines are indented, so every record
// starts with its time.
QByteArray LogFileRecord(QtMsgType type, const char *category, const QString &message, const QDateTime &time);

// TESSALY_LOG_FILE when set, else "Tessaly/tessaly.log" in the state folder
// ($XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state).
QString DefaultLogFilePath();

// Sends every message that passes the logging rules to standard error and
// to `file` (standard error alone when null). Returns the handler it
// replaced.
QtMessageHandler InstallLogHandler(std::shared_ptr<TLogFile> file);
