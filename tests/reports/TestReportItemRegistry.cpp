// The test item class registers itself here, from outside the library, the
// way chart, memo and shape units do.
#include "tests/reports/ReportTestSupport.h"

namespace ReportTestRegistry {
const TPageItemRegistration<ReportTest::TPageItemTestBox> Registration(u"TPageItemTestBox");
} // namespace ReportTestRegistry
