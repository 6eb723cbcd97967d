// Fonts, metafile-like stretching and page thumbnails.
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace UtilsGraphicsImpl {

// Shown-value rounding of a positive number to an integer: 10v + 5 to the
// nearest integer (halves to even), then tenths dropped.
long long RoundShown(long double v)
{
    // The tenths are rounded first, so the step up starts near .45 rather than at .5: 2.46 gives
    // 29.6, then 30, then 3, while 2.44 gives 29.4, then 29, then 2.
    return std::llrint(10.0L * v + 5.0L) / 10;
}

} // namespace UtilsGraphicsImpl

// ---- User interface, language, shell ---------------------------------------

void SetFontSize(QFont &font, int pointSize)
{
    if (pointSize > 0)
        font.setPointSize(pointSize);
    else
        font.setPixelSize(1);
}

void StretchDrawAsMetafile(QPainter &canvas, const QRect &rect, const QImage &bitmap, QSize screenSize)
{
    if (bitmap.isNull() || rect.isEmpty())
        return;
    // The cast keeps primaryScreen from being asked for in a program that runs without a
    // QGuiApplication; the bitmap's own size then serves.
    if (screenSize.isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::primaryScreen())
        screenSize = QGuiApplication::primaryScreen()->size();
    if (screenSize.isEmpty())
        screenSize = bitmap.size();
    QPicture picture;
    {
        // The inner block ends this painter, and so finishes the recording, before the picture is
        // replayed below.
        QPainter p(&picture);
        p.drawImage(QRect(QPoint(0, 0), screenSize), bitmap);
    }
    canvas.save();
    // The move comes before the scale so that the corner of rect is not itself scaled. A picture
    // recorded at 1920 by 1080 and drawn into 480 by 270 gets a factor of 0.25 both ways.
    canvas.translate(rect.topLeft());
    canvas.scale(static_cast<double>(rect.width()) / screenSize.width(),
                 static_cast<double>(rect.height()) / screenSize.height());
    canvas.drawPicture(0, 0, picture);
    canvas.restore();
}

QImage ShrinkBitmap4x(const QImage &source)
{
    // The byte offsets below count three bytes to a pixel, so any other format is converted first.
    const QImage src = source.format() == QImage::Format_RGB888 ? source
                                                                : source.convertToFormat(QImage::Format_RGB888);
    // Whole blocks alone are averaged: a width of 10 gives 2, and the last two columns are
    // dropped.
    QImage dst(src.width() / 4, src.height() / 4, QImage::Format_RGB888);
    for (int y = 0; y < dst.height(); ++y) {
        uchar *out = dst.scanLine(y);
        for (int x = 0; x < dst.width(); ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 4; ++dy) {
                const uchar *in = src.constScanLine(4 * y + dy) + 3 * 4 * x;
                for (int dx = 0; dx < 4; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in[3 * dx + c];
            }
            // Sixteen samples of at most 255 add up to 4080 at most, so the shift by 4 gives a
            // value that fits a byte.
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<uchar>(sum[c] >> 4);
        }
    }
    return dst;
}

void DrawPageThumbnail(IReportPage &page, int quality, QImage &thumbnail, QImage &mask, const QColor &windowColor)
{
    // The mask is filled before the early returns, so without a drawn page it is plain window
    // colour.
    mask.fill(windowColor);
    if (quality == 2 || thumbnail.isNull())
        return;
    QImage work(thumbnail.width() * 4, thumbnail.height() * 4, QImage::Format_RGB888);
    work.fill(windowColor);
    const double pageW = page.PageWidth();
    const double pageH = page.PageHeight();
    if (!(pageW > 0) || !(pageH > 0))
        return; // a page without a size has nothing to show
    // Half the work bitmap is both its centre and the space the page is fitted to. For a 200 by
    // 200 thumbnail the work bitmap is 800 by 800; a 210 by 297 page fitted to width 400 gets
    // height 566 and lies from (200, 117) to (600, 683).
    const int w0 = work.width() / 2;
    const int h0 = work.height() / 2;
    using UtilsGraphicsImpl::RoundShown;
    long long ph = RoundShown(static_cast<long double>(pageH) * w0 / pageW);
    long long pw = RoundShown(static_cast<long double>(pageW) * h0 / pageH);
    // Fit by width unless the page is too tall for that; when the chosen fit
    // would leave the work bitmap (wide thumbnails), take the other one.
    bool byWidth = ph < work.width();
    if (byWidth && ph > work.height())
        byWidth = false;
    else if (!byWidth && pw > work.width())
        byWidth = true;
    if (byWidth)
        pw = w0;
    else
        ph = h0;
    const int left = static_cast<int>(w0 - pw / 2);
    const int top = static_cast<int>(h0 - ph / 2);
    const int right = static_cast<int>(w0 + pw / 2);
    const int bottom = static_cast<int>(h0 + ph / 2);
    {
        QPainter p(&work);
        page.Draw(p, QRect(left, top, right - left, bottom - top));
    }
    if (quality == 0) {
        // The work bitmap is exactly four times the thumbnail each way, so the shrunk image has
        // the thumbnail's size; the caller's pixel format is restored as well.
        const QImage shrunk = ShrinkBitmap4x(work);
        thumbnail = thumbnail.format() == QImage::Format_RGB888 ? shrunk : shrunk.convertToFormat(thumbnail.format());
    } else {
        QPainter p(&thumbnail);
        p.drawImage(thumbnail.rect(), work);
    }
    // Back to thumbnail pixels: 200, 117, 600, 683 become 50, 29, 150, 170. The outline is drawn
    // after shrinking so that it stays one full pixel wide, and it ends at r - 1 and b - 1 to
    // cover the same pixels as the mask's rectangle.
    const int l = left / 4, t = top / 4, r = right / 4, b = bottom / 4;
    if (r > l && b > t) {
        QPainter p(&thumbnail);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawLine(l, t, r - 1, t);
        p.drawLine(r - 1, t, r - 1, b - 1);
        p.drawLine(r - 1, b - 1, l, b - 1);
        p.drawLine(l, b - 1, l, t);
        QPainter m(&mask);
        m.fillRect(QRect(l, t, r - l, b - t), Qt::black);
    }
}
