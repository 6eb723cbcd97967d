#pragma once
// Font sizes, bitmaps drawn as pictures, shrunk bitmaps and page thumbnails.
#include "core/files/UnitReportPageIntf.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QFont;
class QPainter;

// UIFontName, UIAltFontName, InitUIFontNames: platform/UnitUIFont.h.

// Sets a font's point size; a size that gives no height becomes one pixel.
void SetFontSize(QFont &font, int pointSize);

// Draws a bitmap stretched to the screen's size into a new picture
// (metafile), then that picture stretched into `rect` of the painter. An
// empty screen size takes the primary screen's, else the bitmap's.
void StretchDrawAsMetafile(QPainter &canvas, const QRect &rect, const QImage &bitmap,
                           QSize screenSize = QSize());
// A quarter of the width and height: every pixel the per-channel average
// (rounded down) of its 4 by 4 block. The result is RGB888.
QImage ShrinkBitmap4x(const QImage &source);
// A page thumbnail of quality 0 (averaged), 1 (stretched) or 2 (none: only
// the mask). `thumbnail` and `mask` keep their size; the mask is the window
// colour with the page's rectangle black.
void DrawPageThumbnail(IReportPage &page, int quality, QImage &thumbnail, QImage &mask,
                       const QColor &windowColor = QColor(Qt::white));
