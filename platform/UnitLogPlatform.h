#pragma once
// The platform library's diagnostic channel, off by default. Switch it on with
// Qt's logging rules, e.g. QT_LOGGING_RULES="tessaly.platform=true" (or
// "tessaly.*=true" for every library). Reasons only: never a PIN and never
// a file's content.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

#include <QString>

// The reason an exception carries, for a log line: what() of any
// std::exception, "unknown error" for anything else.
QString CurrentExceptionReason();
