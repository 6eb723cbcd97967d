/*
 * Swaps in a Qt message handler for the life of one object and keeps what it receives as text
 * lines. Qt takes a plain function pointer, so the handler, the list and its mutex are static and
 * shared by all objects of the class: starting a second capture empties the list of the first.
 * Readers work on a copy taken under the lock.
 */
#pragma once
// Every message that passes the given logging rules, caught for one scope
// as "level category: message" lines (from any thread).
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <mutex>

class TLogCapture
{
public:
    explicit TLogCapture(const QString &rules)
    {
        {
            std::lock_guard<std::mutex> lock(Lock());
            Caught().clear();
        }
        QLoggingCategory::setFilterRules(rules);
        FPrevious = qInstallMessageHandler(Catch);
    }
    ~TLogCapture()
    {
        // The earlier handler is back before the rules change, so Catch gets nothing that the
        // change lets through.
        qInstallMessageHandler(FPrevious);
        QLoggingCategory::setFilterRules(QString());
    }
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    QStringList Lines() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Caught();
    }
    // Whether one line holds every part.
    bool Has(const QStringList &parts) const
    {
        const QStringList lines = Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString &p) { return line.contains(p); });
        });
    }
    std::string Text() const { return Lines().join(u'\n').toStdString(); }

private:
    static std::mutex &Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static QStringList &Caught()
    {
        static QStringList caught;
        return caught;
    }
    // Runs in the thread that logs, hence the lock around the append. Messages are not passed on
    // to FPrevious.
    static void Catch(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const char *level = type == QtDebugMsg      ? "debug"
                            : type == QtInfoMsg     ? "info"
                            : type == QtWarningMsg  ? "warning"
                            : type == QtCriticalMsg ? "critical"
                                                    : "fatal";
        std::lock_guard<std::mutex> lock(Lock());
        Caught().append(QLatin1String(level) + u' ' + QLatin1String(context.category) + QLatin1String(": ") +
                        message);
    }

    QtMessageHandler FPrevious;
};
