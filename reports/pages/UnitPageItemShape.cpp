/*
 * Draws a rectangle or one of four straight lines from the item's properties. The descriptions of
 * the shape's own properties are built once and shared by all shapes; the constructor adds them to
 * the item's list with default values. Draw reads those values back by name on each call, sets pen
 * and brush on the page's canvas, turns the item's millimetres into pixels through the page, and
 * leaves the canvas with the pen, brush and antialiasing it had before.
 */
#include "reports/pages/UnitPageItemShape.h"

#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QPainter>

namespace PageItemShapeImpl {

// Constructed with the other namespace-scope objects, so the class is registered without a call
// from elsewhere in this code; the text is the same one ClassName returns.
const TPageItemRegistration<TPageItemShape> Registration(u"TPageItemShape");

// A shape's own settings, described once for every shape.
struct TShapeInfos
{
    TPropertyInfoRef LineColor, FillColor, LineStyle, FillStyle, LineWidth, Shape;
};

const TShapeInfos &ShapeInfos()
{
    static const TShapeInfos infos = [] {
        auto info = [](const QString &name, TPropertyKind kind, const QString &caption = QString(),
                       const QStringList &options = {}) {
            return MakePropertyInfo(name, kind, caption.isEmpty() ? PropertyCaption(name) : caption, options);
        };
        QStringList shapes;
        // The place of a caption here matches the case number in Draw: Rectangle is 0 and Diagonal
        // 135 is 4. Reordering one without the other would draw the wrong shape.
        for (const TResStringRec *r : {&SShapeRectangle, &SShapeHorizontal, &SShapeVertical, &SShapeDiagonal45,
                                       &SShapeDiagonal135})
            shapes << LoadResStringCached(*r);
        return TShapeInfos{info(QStringLiteral("LineColor"), pkColor, QStringLiteral("LineColour")),
                           info(QStringLiteral("FillColor"), pkColor, QStringLiteral("FillColour")),
                           info(QStringLiteral("LineStyle"), pkPenStyle),
                           info(QStringLiteral("FillStyle"), pkBrushStyle),
                           info(QStringLiteral("LineWidth"), pkInteger),
                           info(QStringLiteral("Shape"), pkList, QString(), shapes)};
    }();
    return infos;
}

// Equals the number of list.Add calls in the constructor; keep the two in step.
constexpr int ShapeProperties = 6;

// Pen and brush as they were, back when drawing ends, also after a failure.
class TPenBrushGuard
{
public:
    explicit TPenBrushGuard(QPainter &p) : FPainter(p), FPen(p.pen()), FBrush(p.brush()) {}
    ~TPenBrushGuard()
    {
        FPainter.setPen(FPen);
        FPainter.setBrush(FBrush);
    }
    TPenBrushGuard(const TPenBrushGuard &) = delete;
    TPenBrushGuard &operator=(const TPenBrushGuard &) = delete;

private:
    QPainter &FPainter;
    QPen FPen;
    QBrush FBrush;
};

} // namespace PageItemShapeImpl

TPageItemShape::TPageItemShape(TPage &page) : TPageItem(page, PageItemShapeImpl::ShapeProperties)
{
    const PageItemShapeImpl::TShapeInfos &infos = PageItemShapeImpl::ShapeInfos();
    TPropertyList &list = Properties();
    list.Add(infos.LineColor, 0x000000);
    list.Add(infos.FillColor, 0xFFFFFF);
    list.Add(infos.LineStyle, 0);
    list.Add(infos.FillStyle, 0);
    list.Add(infos.LineWidth, 1);
    list.Add(infos.Shape, 0);
    SetUniqueName(LoadResStringCached(SShapePrefix));
    // Sorted after the last Add, since adding appends at the end and drops the layout id the sort
    // gives.
    list.SortByName();
}

void TPageItemShape::Draw()
{
    TPageItem::Draw();
    QPainter *canvas = Page().Canvas();
    if (!canvas)
        return;
    PageItemShapeImpl::TPenBrushGuard guard(*canvas);
    // Saved apart from the guard, which covers pen and brush only.
    const bool antialias = canvas->testRenderHint(QPainter::Antialiasing);
    canvas->setRenderHint(QPainter::Antialiasing, false);
    // The width is in device pixels whatever the target: 1 is the thinnest line.
    const int width = Property(QStringLiteral("LineWidth")).GetAsInteger();
    // A negative width becomes 0, which Qt draws as a one-pixel line.
    QPen pen(ColorFromRef(Property(QStringLiteral("LineColor")).GetAsColor()), std::max(0, width),
             PenStyleOf(Property(QStringLiteral("LineStyle")).GetAsPenStyle()));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    canvas->setPen(pen);
    canvas->setBrush(QBrush(ColorFromRef(Property(QStringLiteral("FillColor")).GetAsColor()),
                            BrushStyleOf(Property(QStringLiteral("FillStyle")).GetAsBrushStyle())));
    TPage &page = Page();
    const double l = Left(), t = Top(), w = Width(), h = Height();
    const TPixelRect r = page.MmRectToPixels(l, t, w, h);
    switch (Property(QStringLiteral("Shape")).GetAsInteger()) {
    case 0:
        if (width <= 1) {
            DrawPixelRectangle(*canvas, r);
        } else {
            // A wide pen lies inside the rectangle's pixels as a Windows
            // rectangle does around its outline.
            FillPixelRect(*canvas, r, canvas->brush());
            // The interior is already filled, so drawRect only adds the outline. With width 3 and
            // 20 by 10 pixels at (100, 50), half is 1 and the outline runs from 101 to 118 across;
            // the pen reaches one pixel further on each side and covers 100 to 119.
            canvas->setBrush(Qt::NoBrush);
            const int half = width / 2;
            canvas->drawRect(QRect(r.Left + half, r.Top + half, r.Width() - width, r.Height() - width));
        }
        break;
    case 1: {
        const int y = page.MmToPixelY(t + h / 2);
        canvas->drawLine(r.Left, y, r.Right, y);
        break;
    }
    case 2: {
        const int x = page.MmToPixelX(l + w / 2);
        canvas->drawLine(x, r.Top, x, r.Bottom);
        break;
    }
    // From the top right corner to the bottom left; case 4 runs from the top left to the bottom
    // right.
    case 3: canvas->drawLine(page.MmToPixelX(l + w), r.Top, page.MmToPixelX(l), r.Bottom); break;
    case 4: canvas->drawLine(page.MmToPixelX(l), r.Top, page.MmToPixelX(l + w), r.Bottom); break;
    default: break;
    }
    canvas->setRenderHint(QPainter::Antialiasing, antialias);
}
