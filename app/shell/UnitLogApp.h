#pragma once
// The app library's diagnostic channel, off by default. Switch it on with
// Qt's logging rules, e.g. QT_LOGGING_RULES="tessaly.app=true" (or
// "tessaly.*=true" for every library). Reasons only: never a PIN and never
// a file's content.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
