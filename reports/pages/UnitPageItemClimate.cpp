/*
 * Paints a gauge tile in layers, from fields that its owner fills in. Draw works from the back
 * forwards: update flash, state icon, white middle, picture, one gradient row per batch, then
 * frame and texts. BatchWithinLimits judges each row, and the combined verdict colours the frame,
 * which is why the frame follows the rows. The free functions do the pixel arithmetic for fitting
 * pictures and building gradients from solid strips.
 */
#include "reports/pages/UnitPageItemClimate.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageCanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace PageItemClimateImpl {

const TPageItemRegistration<TPageItemClimate> Registration(u"TPageItemClimate");

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// The warning sign shown while the dashboard flags a gauge: a yellow
// triangle with an exclamation mark on a transparent ground.
QImage MakeWarningIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(16, 11, 16, 20);
    p.drawPoint(16, 25);
    return icon;
}

// One band of strips from a to b over length l, left to right.
void GradientBand(QPainter &canvas, int x, int y, int l, int height, const QColor &a, const QColor &b)
{
    // Equal colours paint nothing and must leave here, since k would be 0 and is a divisor below.
    if (l <= 0 || a == b)
        return;
    const int da[3] = {a.red(), a.green(), a.blue()};
    const int d[3] = {100 * (b.red() - a.red()), 100 * (b.green() - a.green()), 100 * (b.blue() - a.blue())};
    const int k = 100 * std::max({std::abs(b.red() - a.red()), std::abs(b.green() - a.green()),
                                  std::abs(b.blue() - a.blue())});
    // With fewer colour steps than pixels, a strip is the length divided by the largest channel
    // difference, rounded up: l = 102 and a difference of 30 give t = 4 and m = 25. Otherwise
    // strips are 1 pixel wide.
    const int t = k < 100 * l ? std::max(1, ((k / 100) + l - 1) * 100 / k) : 1;
    const int m = std::max(1, l / t);
    // The loop includes m to cover the remainder: for l = 102 and t = 4, strip 25 starts at 100
    // and is cut to 2 pixels. If nothing remains, the width test skips it.
    for (int j = 0; j <= m; ++j) {
        const int start = x + j * t;
        const int end = std::min(start + t, x + l);
        if (end <= start)
            continue;
        QColor c;
        c.setRgb(da[0] + ((d[0] / m) * j) / 100, da[1] + ((d[1] / m) * j) / 100, da[2] + ((d[2] / m) * j) / 100);
        canvas.fillRect(QRect(start, y, end - start, height), c);
    }
}

// The icon with its bottom-left pixel's colour made see-through, as
// bitmaps with a transparent colour are drawn.
QImage KeyedTransparent(const QImage &source)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only red, green and blue
    // decide. Matching pixels anywhere in the picture vanish, not just those at the border. The
    // source must not be empty.
    const QRgb key = img.pixel(0, img.height() - 1) | 0xFF000000u;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return img;
}

} // namespace PageItemClimateImpl

TPixelRect FitBitmap(const TPixelRect &box, int bw, int bh, int anchor)
{
    using PageItemClimateImpl::Round;
    if (bw <= 0 || bh <= 0)
        return {};
    const int xw = box.Width();
    const int xh = box.Height();
    // hw is the height at full box width, wh the width at full box height. A 200 x 100 picture in
    // a 100 x 80 box gives hw = 50, which fits; a 200 x 200 one gives hw = 100, so the height
    // limits it to 80 x 80.
    const int hw = Round(double(bh) * xw / bw);
    const int wh = Round(double(bw) * xh / bh);
    if (hw < xh)
        return PlaceRectInAnchor(anchor, box, xw, hw);
    return PlaceRectInAnchor(anchor, box, wh, xh);
}

void DrawGradientBox(QPainter &canvas, int x, int y, int width, int height, const QColor &c1, const QColor &c2,
                     const QColor &c3)
{
    // For width 101 the bands are 80 and 21 pixels. At width 1 the first band takes the pixel and
    // the second has length 0, which GradientBand ignores.
    const int s = std::max(1, width * 80 / 100);
    PageItemClimateImpl::GradientBand(canvas, x, y, std::min(s, width), height, c1, c2);
    PageItemClimateImpl::GradientBand(canvas, x + s, y, width - s, height, c2, c3);
}

TPageItemClimate::TPageItemClimate(TPage &page)
    : TPageItem(page), FileItem(std::make_unique<TFileItem>()), WarningIcon(PageItemClimateImpl::MakeWarningIcon())
{
    SetUniqueName(LoadResStringCached(SClimatePrefix));
    Properties().SortByName();
}

TPageItemClimate::~TPageItemClimate() = default;

void TPageItemClimate::Assign(const TPersistent &source)
{
    TPageItem::Assign(source);
    const auto *src = dynamic_cast<const TPageItemClimate *>(&source);
    if (!src)
        return;
    GaugeKey = src->GaugeKey;
    Title = src->Title;
    GaugePicture = src->GaugePicture;
    StateIcon = src->StateIcon;
    Warning = src->Warning;
    LastUpdate = src->LastUpdate;
    // The contents go into this tile's own FileItem, so the two tiles never share one object.
    FileItem->Assign(src->FileItem.get());
}

bool TPageItemClimate::BatchWithinLimits(const TBatchItem &batch)
{
    // Searching from the last row back, the first counted row settles the result, so earlier
    // readings out of limits do not matter. A reading equal to a limit at the batch's resolution
    // is within, and a limit that is not applied is skipped.
    for (int row = batch.Rows - 1; row >= 0; --row) {
        if (!batch.IsCounted(row))
            continue;
        const double v = batch.GetReading(row);
        return !((batch.HighLimitApplied && batch.CompareAtResolution(v, batch.HighLimit) > 0) ||
                 (batch.LowLimitApplied && batch.CompareAtResolution(v, batch.LowLimit) < 0));
    }
    return true;
}

void TPageItemClimate::Draw()
{
    using PageItemClimateImpl::Round;
    TPageItem::Draw();
    TPage &page = Page();
    QPainter *canvas = page.Canvas();
    if (!canvas || Width() <= 0 || Height() <= 0)
        return;
    QPainter &c = *canvas;
    c.save();
    const TPixelRect r = page.MmRectToPixels(Left(), Top(), Width(), Height());
    const int w = r.Width();
    const int h = r.Height();
    QFont font(QStringLiteral("Arial"));
    // Six points in pixels, at least 1: 96 pixels per inch give 8, and so header and footer bands
    // of q = 16.
    const int fontHeight = static_cast<int>(std::trunc(std::max(1.0, page.PixelsPerInch() * 6 / 72)));
    font.setPixelSize(fontHeight);
    c.setFont(font);
    const QFontMetrics m = c.fontMetrics();
    const int q = std::abs(2 * fontHeight);
    const int col = w / 3;
    const TBatchList *batches = FileItem->Batches();
    const int n = batches ? batches->Count() : 0;
    const double rh = n > 0 ? double(h - 2 * q) / n : 0;
    const QRect rect = r.ToQRect();

    if (TicksSince(LastUpdate) < 500) {
        c.setBrush(QColor(0, 255, 0));
        c.drawRoundedRect(QRectF(rect).adjusted(0, 0, -1, -1), 2.5, 2.5);
    }
    if (StateIcon.width() > 0 && StateIcon.height() > 0) {
        const TPixelRect box{r.Left, r.Top + q / 8, r.Left + m.horizontalAdvance(QStringLiteral("WW")), r.Top + q - q / 8};
        c.drawImage(FitBitmap(box, StateIcon.width(), StateIcon.height(), 4).ToQRect(),
                    PageItemClimateImpl::KeyedTransparent(StateIcon));
    }
    // Covers the middle of the green update flash, which therefore shows only in the header and
    // footer bands.
    FillPixelRect(c, {r.Left, r.Top + q, r.Right, r.Bottom - q}, Qt::white);
    if (GaugePicture.width() > 0 && GaugePicture.height() > 0) {
        const TPixelRect box{r.Left, r.Top + q, r.Left + col, r.Bottom - q};
        c.drawImage(FitBitmap(box, GaugePicture.width(), GaugePicture.height(), 1).ToQRect(), GaugePicture);
        // Drawn over the picture in the same box, and only while FlashPhase is set; a tile without
        // a picture shows no warning sign.
        if (page.FlashPhase && Warning)
            c.drawImage(FitBitmap(box, WarningIcon.width(), WarningIcon.height(), 7).ToQRect(), WarningIcon);
    }
    bool allOk = true;
    for (int i = 0; i < n; ++i) {
        const TBatchItem &batch = *batches->GetItem(i);
        // Rounding both edges from the fractional height makes rows meet: 100 pixels for 3 rows
        // give edges 0, 33, 67 and 100. The corner points are inclusive, hence the - 1.
        const QRect row(QPoint(r.Left + col, r.Top + q + Round(i * rh)),
                        QPoint(r.Right - 1, r.Top + q + Round(i * rh + rh) - 1));
        const bool ok = BatchWithinLimits(batch);
        allOk = allOk && ok;
        if (ok)
            DrawGradientBox(c, row.left(), row.top(), row.width(), row.height(), QColor(0, 128, 0),
                            QColor(163, 231, 61), QColor(201, 241, 139));
        else
            DrawGradientBox(c, row.left(), row.top(), row.width(), row.height(), QColor(255, 0, 0),
                            QColor(255, 132, 132), QColor(255, 174, 174));
        c.setBrush(Qt::NoBrush);
        c.setPen(Qt::white);
        const QString label = batch.Description;
        const int y = row.top() + Round(rh / 2) - m.height() / 2;
        const int x = row.left() + (w - col) / 2 - m.horizontalAdvance(label) / 2;
        // A label wider than its row starts left of it and is cut. The clip must be undone for
        // each row, as intersecting it with the next row would leave nothing.
        c.save();
        c.setClipRect(row, Qt::IntersectClip);
        c.drawText(x, y + m.ascent(), label);
        c.restore();
        c.setPen(Qt::black);
    }
    c.setBrush(Qt::NoBrush);
    // Green also when there are no batches, because allOk starts true.
    c.setPen(QPen(allOk ? QColor(0, 128, 0) : QColor(255, 0, 0), 1));
    c.drawRoundedRect(QRectF(rect).adjusted(0, 0, -1, -1), 2.5, 2.5);
    c.drawLine(r.Left, r.Top + q, r.Right - 1, r.Top + q);
    c.drawLine(r.Left, r.Bottom - q, r.Right - 1, r.Bottom - q);
    c.setPen(Qt::black);
    c.setClipRect(rect, Qt::IntersectClip);
    // Measuring with an extra W leaves that much margin on the right. Adding the ascent turns the
    // top of the centred text into the baseline that drawText expects.
    c.drawText(r.Right - m.horizontalAdvance(Title + u'W'), r.Top + q / 2 - m.height() / 2 + m.ascent(), Title);
    c.drawText(r.Left + w / 2 - m.horizontalAdvance(Footer) / 2, r.Bottom - q / 2 - m.height() / 2 + m.ascent(),
               Footer);
    c.restore();
}

void TPageItemClimate::DrawSelection()
{
    QPainter *canvas = Page().Canvas();
    if (!Selected() || !canvas)
        return;
    const TPixelRect r = Page().MmRectToPixels(Left(), Top(), Width(), Height());
    canvas->save();
    canvas->setBrush(Qt::NoBrush);
    canvas->setPen(QPen(QGuiApplication::palette().color(QPalette::Highlight), 4));
    // A 4 pixel pen centred 2 pixels outside the tile keeps the straight sides of the frame clear
    // of its contents.
    canvas->drawRoundedRect(QRectF(r.Left - 2, r.Top - 2, r.Width() + 4, r.Height() + 4), 2.5, 2.5);
    canvas->restore();
}
