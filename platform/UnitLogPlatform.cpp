#include "platform/UnitLogPlatform.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcPlatform, "tessaly.platform", QtCriticalMsg)

#include <exception>

QString CurrentExceptionReason()
{
    try {
        if (auto e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}
