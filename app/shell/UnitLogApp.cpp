#include "app/shell/UnitLogApp.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcApp, "tessaly.app", QtWarningMsg)
