/*
 * Hosts a page editor in a scroll area, sizes it from the zoom and repaints the rulers along with
 * it. LayoutEditor computes the editor's size; zoom changes, a new editor and resizes all lead to
 * it. Designer and editor point at each other, so each clears the other's pointer when it goes.
 * Rulers aren't owned and have to be taken out with null before they are destroyed, since repaints
 * follow their pointers.
 */
#include "reports/designer/UnitPageDesigner.h"

#include "core/text/UnitConversion.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitPageRuler.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace PageDesignerImpl {

int Trunc(double v)
{
    // Casting a NaN or an out-of-range double to int is undefined, so both are caught first: NaN
    // becomes 0 and 1e12 becomes 1e8.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1e8, 1e8));
}

// The VCL's range of a scroll bar: the whole scrollable size.
int RangeOf(const QScrollBar &bar) { return bar.maximum() - bar.minimum() + bar.pageStep(); }

} // namespace PageDesignerImpl

TPageDesigner::TPageDesigner(QWidget *parent) : QScrollArea(parent)
{
    // The area must not resize the editor itself, or it would override the size set by
    // LayoutEditor.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setTracking(true);
        connect(bar, &QScrollBar::valueChanged, this, [this] { RepaintAll(); });
    }
}

TPageDesigner::~TPageDesigner()
{
    if (FPageEditor)
        FPageEditor->SetDesigner(nullptr);
}

void TPageDesigner::SetZoomType(TZoomType value)
{
    FZoomType = value;
    LayoutEditor();
    InvalidateAll();
}

void TPageDesigner::SetZoomValue(double value)
{
    using PageDesignerImpl::RangeOf;
    const double ratio = FZoomValue != 0 ? value / FZoomValue : 1.0;
    struct TBar
    {
        QScrollBar *Bar;
        int Client;
        int NewPosition = 0;
    };
    TBar bars[] = {{verticalScrollBar(), viewport()->height()}, {horizontalScrollBar(), viewport()->width()}};
    for (TBar &b : bars) {
        const int range = RangeOf(*b.Bar);
        // Scales the position so that the scrolled share stays the same. With range 1000, client
        // 400 and position 300, half of the scrollable 600, doubling the zoom gives (2000 - 400) /
        // 600, and 300 times that is 800, half of the new 1600. Where nothing can scroll, the
        // factor is 0.
        const double factor = range - b.Client < 1 ? 0.0 : (range * ratio - b.Client) / (range - b.Client);
        b.NewPosition = RoundHalfAway(static_cast<long double>(b.Bar->value()) * factor);
    }
    FZoomValue = value;
    LayoutEditor();
    // Set after the layout, because a bar cuts values to its current range and the old one may be
    // too short.
    for (TBar &b : bars)
        b.Bar->setValue(std::min(RangeOf(*b.Bar), b.NewPosition));
    InvalidateAll();
}

void TPageDesigner::SetPageEditor(TPageEditor *editor)
{
    // An editor set before is deleted by setWidget: it must not report
    // itself gone from this designer after the new one is recorded.
    if (FPageEditor && FPageEditor != editor)
        FPageEditor->SetDesigner(nullptr);
    // Stays null during setWidget, so a layout run meanwhile can't touch the old editor being
    // deleted.
    FPageEditor = nullptr;
    if (editor) {
        setWidget(editor); // the designer's viewport becomes its parent
        FPageEditor = editor;
        editor->SetDesigner(this);
        editor->move(0, 0);
        LayoutEditor();
    }
}

void TPageDesigner::SetTopRuler(TPageRuler *ruler)
{
    FTopRuler = ruler;
    if (ruler)
        ruler->SetDesigner(this);
}

void TPageDesigner::SetLeftRuler(TPageRuler *ruler)
{
    FLeftRuler = ruler;
    if (ruler)
        ruler->SetDesigner(this);
}

void TPageDesigner::LayoutEditor()
{
    if (!FPageEditor)
        return;
    using PageDesignerImpl::Trunc;
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    const double pw = FPageEditor->Page().PageWidth();
    const double ph = FPageEditor->Page().PageHeight();
    int w = cw;
    int h = ch;
    // For a 210 x 297 page and a viewport 420 wide, ztPageWidth gives 420 x 594, and ztPercentage
    // with a zoom of 1.5 gives 630 x 891. A page without width gets height 0 instead of a division
    // by zero.
    switch (FZoomType) {
    case TZoomType::ztPageWidth:
        h = pw > 0 ? Trunc(ph * cw / pw) : 0;
        break;
    case TZoomType::ztFullPage:
        break;
    case TZoomType::ztPercentage:
        w = Trunc(cw * FZoomValue);
        h = pw > 0 ? Trunc(ph * (cw / pw) * FZoomValue) : 0;
        break;
    }
    FPageEditor->resize(std::max(w, 0), std::max(h, 0));
    // Resizing to an equal size raises no resize event, yet the page's own measures may have
    // changed, so the rectangle is updated explicitly.
    FPageEditor->UpdatePageRect();
}

void TPageDesigner::RepaintAll()
{
    // repaint draws at once, while the update in InvalidateAll waits for the event loop; the
    // rulers thus keep up while a bar is dragged.
    for (QWidget *w : {static_cast<QWidget *>(FTopRuler), static_cast<QWidget *>(FLeftRuler),
                       static_cast<QWidget *>(FPageEditor)})
        if (w)
            w->repaint();
}

void TPageDesigner::InvalidateAll()
{
    for (QWidget *w : {static_cast<QWidget *>(FTopRuler), static_cast<QWidget *>(FLeftRuler),
                       static_cast<QWidget *>(FPageEditor)})
        if (w)
            w->update();
}

void TPageDesigner::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    LayoutEditor();
}
