/*
 * Draws a picture inside a page item's rectangle, either one held in the item's own properties or
 * the one belonging to the batch the item shows. The constructor fills the property list and
 * drawing reads it back by name, so names and option positions must agree between them. Draw turns
 * the item's millimetres into pixels, asks Picture for the source, fits the rectangle to the
 * aspect ratio if wanted and paints. In placeholder mode a crossed grey frame stands in for a
 * batch picture.
 */
#include "reports/pages/UnitPageItemGraphic.h"

#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "core/pictures/UnitVostGraphic.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QPainter>

namespace PageItemGraphicImpl {

const TPageItemRegistration<TPageItemGraphic> Registration(u"TPageItemGraphic");

TProperty *AddGraphicProperty(TPropertyList &list, const QString &name, TPropertyKind kind, const QVariant &value,
                              const QStringList &options = {})
{
    TProperty *p = list.Add(name, kind, value, options);
    p->SetCaption(PropertyCaption(name));
    return p;
}

} // namespace PageItemGraphicImpl

TPixelRect FitKeepingAspect(const TPixelRect &bounds, int w, int h, int alignment)
{
    const long double rw = bounds.Width();
    const long double rh = bounds.Height();
    // The height needed at full width, then the width needed at full height; the smaller fit wins.
    // Bounds of 200 x 100 and a picture of 100 x 100 give hw 200 and wh 100; 200 is not below 100,
    // so the result is 100 x 100.
    const int hw = RoundHalfAway(h * rw / w);
    const int wh = RoundHalfAway(w * rh / h);
    if (hw < rh)
        return PlaceRectInAnchor(alignment, bounds, bounds.Width(), hw);
    return PlaceRectInAnchor(alignment, bounds, wh, bounds.Height());
}

TPageItemGraphic::TPageItemGraphic(TPage &page) : TPageItem(page)
{
    using PageItemGraphicImpl::AddGraphicProperty;
    TPropertyList &list = Properties();
    AddGraphicProperty(list, QStringLiteral("Graphic"), pkGraphic, QVariant());
    // Option 0 keeps the aspect ratio and is the default. Draw tests the stored index, so the
    // order of the captions matters.
    AddGraphicProperty(list, QStringLiteral("AspectRatio"), pkList, 0,
                       {LoadResStringCached(SAspectTrue), LoadResStringCached(SAspectFalse)});
    AddGraphicProperty(list, QStringLiteral("GraphicType"), pkList, 0,
                       {LoadResStringCached(SGraphicCustom), LoadResStringCached(SGraphicBatch)});
    QStringList alignments;
    for (int i = 0; i < AlignmentCount; ++i)
        alignments << AlignmentName(i);
    AddGraphicProperty(list, QStringLiteral("Alignment"), pkList, 0, alignments);
    SetUniqueName(LoadResStringCached(SGraphicPrefix));
    list.SortByName();
}

const TVostGraphic *TPageItemGraphic::Picture() const
{
    switch (Property(QStringLiteral("GraphicType")).GetAsInteger()) {
    case 0:
        try {
            return Property(QStringLiteral("Graphic")).GetGraphic();
        } catch (const Exception &) {
            return nullptr; // bytes that are no picture draw nothing
        }
    case 1:
        // The batch keeps ownership; the returned pointer lasts only as long as the batch holds
        // this picture.
        if (const TBatchItem *batch = GetBatch())
            return batch->Picture.get();
        return nullptr;
    default: return nullptr;
    }
}

void TPageItemGraphic::Draw()
{
    TPageItem::Draw();
    TPage &page = Page();
    QPainter *canvas = page.Canvas();
    if (!canvas)
        return;
    TPixelRect r = page.MmRectToPixels(Left(), Top(), Width(), Height());
    if (Property(QStringLiteral("GraphicType")).GetAsInteger() == 1 && page.PlaceholderMode) {
        canvas->save();
        canvas->setRenderHint(QPainter::Antialiasing, false);
        canvas->setBrush(Qt::NoBrush);
        canvas->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        // QPainter's one pixel outline reaches one pixel past the given size, so both sides are
        // reduced by 1 to stay inside the item.
        canvas->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
        canvas->drawLine(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
        canvas->drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Top);
        canvas->restore();
        return;
    }
    const TVostGraphic *picture = Picture();
    if (!picture || !picture->HasPicture())
        return;
    const int pw = picture->GetWidth();
    const int ph = picture->GetHeight();
    // A zero width or height would be a divisor in FitKeepingAspect.
    if (pw <= 0 || ph <= 0)
        return;
    if (Property(QStringLiteral("AspectRatio")).GetAsInteger() == 0)
        r = FitKeepingAspect(r, pw, ph, Property(QStringLiteral("Alignment")).GetAsInteger());
    canvas->save();
    canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    picture->Draw(*canvas, QRectF(r.ToQRect()));
    canvas->restore();
}
