#include "reports/UnitLogReports.h"

// Warnings and above by default; rules switch debug and info on.
Q_LOGGING_CATEGORY(lcReports, "tessaly.reports", QtWarningMsg)
