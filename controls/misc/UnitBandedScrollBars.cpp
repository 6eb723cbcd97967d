/*
 * Draws a scroll bar through the base style into an image, one band at a time, then copies that
 * image to the widget. PaintScrollBarInBands puts the one shared style on a bar, after which Qt
 * calls drawComplexControl for its paints. Requests that do not meet the conditions for banding go
 * straight to the base style. Finished images are kept in FPictures, which is shared by the bars
 * using this style and mutable because painting is const.
 */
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
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // Two paints with equal keys get the same image, so whatever else comes to affect the look
    // must be added here, or a stale picture is shown. The bar's position is left out on purpose,
    // as the image is drawn relative to its top left corner. Without slider options the key stays
    // at its defaults and the picture is neither looked up nor kept.
    TPictureKey key;
    if (slider) {
        key.Widget = widget;
        key.Size = all.size();
        key.State = slider->state;
        key.Direction = slider->direction;
        key.Palette = slider->palette.cacheKey();
        key.SubControls = slider->subControls;
        key.ActiveSubControls = slider->activeSubControls;
        key.Orientation = slider->orientation;
        key.Minimum = slider->minimum;
        key.Maximum = slider->maximum;
        key.Position = slider->sliderPosition;
        key.Value = slider->sliderValue;
        key.SingleStep = slider->singleStep;
        key.PageStep = slider->pageStep;
        key.UpsideDown = slider->upsideDown;
        key.Hints = painter->renderHints();
    }
    const auto kept = std::find_if(FPictures.begin(), FPictures.end(), [&](const TPicture &p) { return p.Key == key; });
    QImage picture;
    if (slider && kept != FPictures.end()) {
        // Taken before the rotation, after which this iterator stands for another entry.
        picture = kept->Image;
        // Moves the hit to the end and keeps the order of the rest: A B C with a hit on A becomes
        // B C A. The front is thus the entry unused for longest.
        std::rotate(kept, kept + 1, FPictures.end());
    } else {
        picture = QImage(all.size(), QImage::Format_RGB32);
        // One image serves for all bands without being cleared in between; this relies on the
        // groove covering it with opaque paint.
        QImage band(all.width(), BandHeight, QImage::Format_RGB32);
        for (int top = 0; top < all.height(); top += BandHeight) {
            {
                // The inner scope ends this painter before the band's lines are read.
                QPainter p(&band);
                p.setRenderHints(painter->renderHints());
                p.setFont(painter->font());
                p.translate(-all.left(), -(all.top() + top));
                QProxyStyle::drawComplexControl(control, option, &p, widget);
            }
            // The last band may be shorter: a height of 150 gives 64, 64 and 22 lines.
            const int lines = std::min(BandHeight, all.height() - top);
            // Both images have the same width and format, so a line has the same number of bytes
            // in each.
            for (int y = 0; y < lines; ++y)
                std::copy_n(band.constScanLine(y), band.bytesPerLine(), picture.scanLine(top + y));
        }
        if (slider) {
            // When full, the front entry makes room, so the list never exceeds KeptPictures.
            if (int(FPictures.size()) >= KeptPictures)
                FPictures.erase(FPictures.begin());
            FPictures.push_back({key, picture});
        }
    }
    // The copy to the widget goes in bands too, so that no single image fill is taller than
    // BandHeight.
    for (int top = 0; top < all.height(); top += BandHeight)
        painter->drawImage(QPoint(all.left(), all.top() + top), picture,
                           QRect(0, top, all.width(), std::min(BandHeight, all.height() - top)));
}

TBandedScrollBarStyle *TBandedScrollBarStyle::Instance()
{
    // The application deletes the style as its child. The QPointer then turns null, so a later
    // call makes a new style instead of returning a dangling pointer.
    static QPointer<TBandedScrollBarStyle> style;
    if (!style) {
        style = new TBandedScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}

void PaintScrollBarInBands(QScrollBar &bar)
{
    // Setting a style polishes the widget again, so a bar that already has this one is left alone.
    // setStyle does not take ownership, which is why one instance can serve many bars.
    if (bar.style() != TBandedScrollBarStyle::Instance())
        bar.setStyle(TBandedScrollBarStyle::Instance());
}

void PaintScrollBarsInBands(QAbstractScrollArea &area)
{
    PaintScrollBarInBands(*area.verticalScrollBar());
    PaintScrollBarInBands(*area.horizontalScrollBar());
}
