/*
 * Gives the platform library its logging category, turns the exception being handled into text,
 * and remembers for the whole run which reasons were already reported.
 */
#include "platform/UnitLogPlatform.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcPlatform, "tessaly.platform", QtWarningMsg)

#include <QSet>

#include <exception>
#include <mutex>

QString CurrentExceptionReason()
{
    try {
        // Outside a handler this is null, which must not be rethrown.
        if (auto e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

bool FirstReport(const QString &what)
{
    static std::mutex lock;
    static QSet<QString> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (reported.contains(what))
        return false;
    reported.insert(what);
    return true;
}
