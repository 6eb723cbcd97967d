/*
 * Turns an index of the zoom list into its entry text or into a designer setting; both functions
 * use one factor table, so the text and the zoom agree.
 */
#include "reports/designer/UnitZoomList.h"

#include "core/text/UnitPerformance.h"
#include "reports/designer/UnitPageDesigner.h"

#include <array>

namespace ZoomListImpl {

// The first two entries are fillers that keep table and list indexes equal, and neither function
// reads them. Index 4 holds 1.5 and shows as 150%.
constexpr std::array<double, ZoomListCount> Factors{0, 0, 5.0, 2.0, 1.5, 1.0, 0.75, 0.5, 0.25, 0.1};

} // namespace ZoomListImpl

QStringList ZoomListTexts()
{
    QStringList texts{LoadResStringCached(SZoomPageWidth), LoadResStringCached(SZoomFullPage)};
    for (int i = 2; i < ZoomListCount; ++i)
        texts << QStringLiteral("%1%").arg(ZoomListImpl::Factors[static_cast<std::size_t>(i)] * 100);
    return texts;
}

void ApplyZoomIndex(TPageDesigner &designer, int index)
{
    if (index == 0) {
        designer.SetZoomType(TZoomType::ztPageWidth);
    } else if (index == 1) {
        designer.SetZoomType(TZoomType::ztFullPage);
    } else if (index >= 2 && index < ZoomListCount) {
        designer.SetZoomType(TZoomType::ztPercentage);
        designer.SetZoomValue(ZoomListImpl::Factors[static_cast<std::size_t>(index)]);
    }
}
