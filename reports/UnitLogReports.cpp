#include "reports/UnitLogReports.h"

// Warnings and below stay silent unless a rule switches them on.
Q_LOGGING_CATEGORY(lcReports, "tessaly.reports", QtCriticalMsg)
