#include "controls/UnitLogControls.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcControls, "tessaly.controls", QtCriticalMsg)
