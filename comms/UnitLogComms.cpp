#include "comms/UnitLogComms.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcComms, "tessaly.comms", QtWarningMsg)
