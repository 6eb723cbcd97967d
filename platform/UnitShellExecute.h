#pragma once
// Opening documents and starting programs, never through a shell: programs
// get their arguments as a list, so no text from a file name or a setting
// can change what runs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TShellRequest
{
    enum TKind { OpenDocument, OpenUrl, StartProgram };
    TKind Kind = OpenDocument;
    QString Target; // document path, URL or program
    QStringList Arguments;
    QString WorkingFolder;
    bool ShowMaximized = false; // a started program's first window
};

// Opens a local file with the desktop's default application.
bool ShellOpenDocument(const QString &path);
// Opens a web or mail address ("http", "https" or "mailto" only).
bool ShellOpenUrl(const QString &url);
// Starts a program without waiting for it. With showMaximized the program's
// first window is to open maximised (the program learns it through
// TakeStartupShowMaximized, as a Windows program does from its start-up
// show state).
bool ShellStartProgram(const QString &program, const QStringList &arguments,
                       const QString &workingFolder = QString(), bool showMaximized = false);
// Whether this program was started to show its first window maximised. The
// first call reads the answer and takes it out of the environment, so that
// programs this one starts do not inherit it.
bool TakeStartupShowMaximized();

// For tests: receives every request above instead of the desktop; returns the
// previous handler. An empty handler restores the desktop.
using TShellHandler = std::function<bool(const TShellRequest &)>;
TShellHandler SetShellHandler(TShellHandler handler);

// Runs a program, waits at most timeoutMs for it and gives its standard
// output. False when it cannot start, runs too long (it is killed) or exits
// with an error.
bool RunProgram(const QString &program, const QStringList &arguments, QByteArray &output,
                int timeoutMs = 5000);

// The full path of a program on PATH; empty when there is none.
QString FindProgram(const QString &name);

// The desktop's default application for a MIME type, from "xdg-mime query
// default" and the application's desktop entry: the program (full path) and
// the arguments of its Exec line that come before the file. Empty Program
// when there is none or it is not installed.
struct TDefaultApplication
{
    QString DesktopId;
    QString Program;
    QStringList Arguments;
};
TDefaultApplication FindDefaultApplication(const QString &mimeType);

// The words of a desktop entry's Exec line with the field codes (%f, %U...)
// removed and "%%" as "%". Quoted words keep their blanks.
QStringList SplitDesktopExec(const QString &exec);
