#include "comms/UnitLogComms.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcComms, "tessaly.comms", QtCriticalMsg)
