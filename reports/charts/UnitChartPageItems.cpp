/*
 * Makes the four chart item classes creatable by class name and holds the property and batch
 * helpers they share. Each registered factory builds an item for the page it is handed and gives
 * up ownership through AdoptPageItem.
 */
#include "reports/charts/UnitChartPageItems.h"
#include "core/batch/UnitBatchItem.h"
#include "reports/charts/UnitPageItemChartHistogram.h"
#include "reports/charts/UnitPageItemChartLogNormal.h"
#include "reports/charts/UnitPageItemChartPie.h"
#include "reports/charts/UnitPageItemChartRun.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPropertyNames.h"

namespace ChartPageItemsImpl {

template<class T>
void Register(const QString &name)
{
    RegisterPageItemClass(name, [](TPage &page) { return AdoptPageItem(page, std::make_unique<T>(page)); });
}

} // namespace ChartPageItemsImpl

void RegisterChartPageItems()
{
    using namespace ChartPageItemsImpl;
    Register<TPageItemChartHistogram>(QStringLiteral("TPageItemChartHistogram"));
    Register<TPageItemChartLogNormal>(QStringLiteral("TPageItemChartLogNormal"));
    Register<TPageItemChartPie>(QStringLiteral("TPageItemChartPie"));
    Register<TPageItemChartRun>(QStringLiteral("TPageItemChartRun"));
}

TProperty *AddChartProperty(TPropertyList &list, const QString &name, TPropertyKind kind, const QVariant &value,
                            const QString &captionName)
{
    TProperty *p = list.Add(name, kind, value);
    // Without a captionName the property's own name is looked up, so "FontName" is captioned from
    // "FontName".
    p->SetCaption(PropertyCaption(captionName.isEmpty() ? name : captionName));
    return p;
}

void AddCommonChartProperties(TPropertyList &list)
{
    AddChartProperty(list, QStringLiteral("FontName"), pkFontName, QStringLiteral("Arial"));
    AddChartProperty(list, QStringLiteral("3D"), pkBoolean, true);
    AddChartProperty(list, QStringLiteral("ShowLegend"), pkBoolean, true);
}

void ForgetBatch(TBatchItem &batch)
{
    // Assigning a default-built item replaces the contents and leaves the object in place, so a
    // renderer can keep its batch member and fill it again at the next draw.
    const TBatchItem blank;
    batch.Assign(&blank);
}
