#include "controls/misc/UnitBandedScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionComplex>

#include <algorithm>

TBandedScrollBarStyle::TBandedScrollBarStyle() : QProxyStyle() {}

void TBandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                QPainter *painter, const QWidget *widget) const
{
    // Bands only where the picture cannot change: a groove that covers the
    // whole bar with opaque paint (what lies beneath never shows through),
    // and whole device pixels with no scaling, so each band image is copied
    // pixel for pixel. A clip would not do: the style sets clips of its own.
    const bool banded = control == CC_ScrollBar && painter && painter->device() &&
                        option->rect.height() > BandHeight && (option->subControls & SC_ScrollBarGroove) &&
                        !styleHint(SH_ScrollBar_Transient, option, widget) &&
                        painter->transform().type() <= QTransform::TxTranslate &&
                        painter->device()->devicePixelRatio() == 1.0 && painter->opacity() == 1.0 &&
                        painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!banded) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect all = option->rect;
    QImage band(all.width(), BandHeight, QImage::Format_RGB32);
    for (int top = all.top(); top <= all.bottom(); top += BandHeight) {
        {
            QPainter p(&band);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.translate(-all.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        painter->drawImage(QPoint(all.left(), top), band,
                           QRect(0, 0, all.width(), std::min(BandHeight, all.bottom() - top + 1)));
    }
}

TBandedScrollBarStyle *TBandedScrollBarStyle::Instance()
{
    static QPointer<TBandedScrollBarStyle> style;
    if (!style) {
        style = new TBandedScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}

void PaintScrollBarInBands(QScrollBar &bar)
{
    if (bar.style() != TBandedScrollBarStyle::Instance())
        bar.setStyle(TBandedScrollBarStyle::Instance());
}

void PaintScrollBarsInBands(QAbstractScrollArea &area)
{
    PaintScrollBarInBands(*area.verticalScrollBar());
    PaintScrollBarInBands(*area.horizontalScrollBar());
}
