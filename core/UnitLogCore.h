#pragma once
// The core library's diagnostic channel. Warnings and above are on by
// default (see platform/UnitLogFile.h for where they go); debug is switched on
// with Qt's logging rules, e.g. QT_LOGGING_RULES="tessaly.core.debug=true" (or
// "tessaly.*.debug=true" for every library). Reasons only: never a PIN and
// never a file's content.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
