/*
 * Each ShellOpen or ShellStart call checks its input, packs it into a TShellRequest and hands it
 * to Dispatch, which gives it to the installed handler or, without one, to Qt. A child's maximised
 * state travels in an environment variable that TakeStartupShowMaximized reads at the other end.
 * FindDefaultApplication works apart from that path: it runs a helper through RunProgram, finds
 * the desktop entry and splits its Exec line. The handler is the state shared between threads, and
 * HandlerLock guards it.
 */
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <mutex>

namespace UnitShellExecuteImpl {

// How a started program learns its first window's show state.
constexpr const char *ShowWindowVariable = "TESSALY_SHOW_WINDOW";

std::mutex HandlerLock;
// Hands out a reference to the shared handler, so callers must hold HandlerLock for as long as
// they use it.
TShellHandler &Handler()
{
    static TShellHandler handler;
    return handler;
}

bool Dispatch(const TShellRequest &request)
{
    TShellHandler handler;
    {
        // Copied under the lock but called after it is released: the mutex is not recursive, so a
        // handler that calls SetShellHandler or another Shell function would otherwise deadlock.
        std::lock_guard lock(HandlerLock);
        handler = Handler();
    }
    if (handler)
        return handler(request);
    switch (request.Kind) {
    case TShellRequest::OpenDocument:
    case TShellRequest::OpenUrl: {
        // fromLocalFile takes the path literally, so a "#" in a file name stays part of the name
        // instead of starting a fragment.
        const QUrl url = request.Kind == TShellRequest::OpenDocument
            ? QUrl::fromLocalFile(request.Target)
            : QUrl(request.Target, QUrl::StrictMode);
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return QDesktopServices::openUrl(url);
        // Without a GUI the desktop services are not there.
        const QString xdgOpen = FindProgram(QStringLiteral("xdg-open"));
        // True here means that xdg-open was started, not that it managed to open the target.
        return !xdgOpen.isEmpty()
            && QProcess::startDetached(xdgOpen, {url.toString(QUrl::FullyEncoded)});
    }
    case TShellRequest::StartProgram: {
        QProcess process;
        process.setProgram(request.Target);
        process.setArguments(request.Arguments);
        process.setWorkingDirectory(request.WorkingFolder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed even when not maximising, because this process may still carry the variable from
        // its own start and the child would inherit it.
        environment.remove(QLatin1String(ShowWindowVariable));
        if (request.ShowMaximized)
            environment.insert(QLatin1String(ShowWindowVariable), QStringLiteral("maximized"));
        process.setProcessEnvironment(environment);
        return process.startDetached();
    }
    }
    return false;
}

// The value of `key` in the [Desktop Entry] group of a desktop file.
QString DesktopEntryValue(const QString &fileName, const QString &key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Other groups, such as those for desktop actions, can have an Exec key of their own, so keys
    // count only while inside the main group.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first "=", so "Exec=env A=1 app" gives "env A=1 app". The first match
        // wins, and a commented line fails because its key starts with "#".
        if (eq > 0 && QStringView(line).left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// Desktop ids may stand for a sub-folder path: "kde-foo.desktop" can be
// applications/kde/foo.desktop.
QString FindDesktopFile(const QString &desktopId)
{
    // Dashes turn into slashes from left to right, cumulatively: "a-b-c.desktop" also tries
    // "a/b-c.desktop" and "a/b/c.desktop".
    QStringList candidates{desktopId};
    QString nested = desktopId;
    for (qsizetype i = nested.indexOf(QLatin1Char('-')); i > 0; i = nested.indexOf(QLatin1Char('-'), i + 1)) {
        nested[i] = QLatin1Char('/');
        candidates.append(nested);
    }
    // Folders form the outer loop because Qt lists the user's own first: an entry there wins over
    // a system one, however either is nested.
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QString &c : candidates) {
            const QString path = QDir(dir).filePath(c);
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

} // namespace UnitShellExecuteImpl

// A Dispatch already under way keeps its own copy, so the old handler can still be running after
// this returns.
TShellHandler SetShellHandler(TShellHandler handler)
{
    std::lock_guard lock(UnitShellExecuteImpl::HandlerLock);
    TShellHandler previous = std::move(UnitShellExecuteImpl::Handler());
    UnitShellExecuteImpl::Handler() = std::move(handler);
    return previous;
}

bool ShellOpenDocument(const QString &path)
{
    if (path.isEmpty())
        return false;
    TShellRequest r;
    r.Kind = TShellRequest::OpenDocument;
    // Made absolute against the current folder now, as a file URL has no notion of a relative
    // path.
    r.Target = QFileInfo(path).absoluteFilePath();
    return UnitShellExecuteImpl::Dispatch(r);
}

bool ShellOpenUrl(const QString &url)
{
    // Parsed in the same strict mode as in Dispatch, so the text checked here is read the same way
    // when it is opened. Text without a scheme is refused too.
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
                         && scheme != QLatin1String("mailto")))
        return false;
    TShellRequest r;
    r.Kind = TShellRequest::OpenUrl;
    r.Target = url;
    return UnitShellExecuteImpl::Dispatch(r);
}

bool ShellStartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       bool showMaximized)
{
    if (program.isEmpty())
        return false;
    TShellRequest r;
    r.Kind = TShellRequest::StartProgram;
    r.Target = program;
    r.Arguments = arguments;
    r.WorkingFolder = workingFolder;
    r.ShowMaximized = showMaximized;
    return UnitShellExecuteImpl::Dispatch(r);
}

bool TakeStartupShowMaximized()
{
    // The static initialiser runs once and keeps the answer; a later call could not find it in the
    // environment any more.
    static const bool maximized = [] {
        const char *name = UnitShellExecuteImpl::ShowWindowVariable;
        const bool on = qgetenv(name) == "maximized";
        qunsetenv(name);
        return on;
    }();
    return maximized;
}

bool RunProgram(const QString &program, const QStringList &arguments, QByteArray &output, int timeoutMs)
{
    // Cleared first, so a failed start or a time-out leaves no old output. A program that ends
    // with an error still hands over what it wrote.
    output.clear();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A helper that reads its input gets end of file at once instead of blocking until the
    // time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process a moment to be collected before the QProcess is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString FindProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// One pass over the text, with quoted telling which rules apply. For example, "/opt/My App/run" in
// quotes followed by --zoom=50%% %U gives two words, /opt/My App/run and --zoom=50%.
QStringList SplitDesktopExec(const QString &exec)
{
    QStringList words;
    QString word;
    // inWord is kept apart from the word's text so that an empty pair of quotes still yields an
    // empty argument, while a dropped field code standing alone yields none.
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            // A "%" that is the very last character has no code after it and is kept as plain text
            // by the last branch.
            inWord = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == QLatin1Char('%')) {
                word += code;
                inWord = true;
            }
            // Field codes (%f %F %u %U %i %c %k and the deprecated ones) are dropped.
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

// The result shows how far the search got: DesktopId with an empty Program means that an
// application is registered but its entry or executable was not found.
TDefaultApplication FindDefaultApplication(const QString &mimeType)
{
    TDefaultApplication app;
    const QString xdgMime = FindProgram(QStringLiteral("xdg-mime"));
    QByteArray out;
    if (xdgMime.isEmpty()
        || !RunProgram(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType}, out))
        return app;
    app.DesktopId = QString::fromUtf8(out).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    // The id is later joined to the applications folders, and a slash could lead out of them. Such
    // an id is dropped from the result as well.
    if (app.DesktopId.isEmpty() || app.DesktopId.contains(QLatin1Char('/')))
        return {};
    const QString file = UnitShellExecuteImpl::FindDesktopFile(app.DesktopId);
    if (file.isEmpty())
        return app;
    QStringList words = SplitDesktopExec(UnitShellExecuteImpl::DesktopEntryValue(file, QStringLiteral("Exec")));
    if (words.isEmpty())
        return app;
    const QString first = words.takeFirst();
    const QString program = QFileInfo(first).isAbsolute() ? first : FindProgram(first);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return app;
    // Set together and only after the executable check, so Arguments is never filled without a
    // Program.
    app.Program = program;
    app.Arguments = words;
    return app;
}
