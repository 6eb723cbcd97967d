#include "core/UnitLogCore.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcCore, "tessaly.core", QtWarningMsg)
