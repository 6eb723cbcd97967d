#include "controls/UnitLogControls.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcControls, "tessaly.controls", QtWarningMsg)
