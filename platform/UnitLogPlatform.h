#pragma once
// The platform library's diagnostic channel. Warnings and above are on by
// default (see platform/UnitLogFile.h for where they go); debug is switched on
// with Qt's logging rules, e.g. QT_LOGGING_RULES="tessaly.platform.debug=true" (or
// "tessaly.*.debug=true" for every library). Reasons only: never a PIN and
// never a file's content.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

#include <QString>

// The reason an exception carries, for a log line: what() of any
// std::exception, "unknown error" for anything else.
QString CurrentExceptionReason();

// True the first time `what` is asked about in this run: a failure met again
// on every round of a retry loop is logged once.
bool FirstReport(const QString &what);
