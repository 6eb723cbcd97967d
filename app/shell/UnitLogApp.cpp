#include "app/shell/UnitLogApp.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcApp, "tessaly.app", QtCriticalMsg)
