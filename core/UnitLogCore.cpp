#include "core/UnitLogCore.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcCore, "tessaly.core", QtCriticalMsg)
