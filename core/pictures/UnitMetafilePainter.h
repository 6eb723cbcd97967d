#pragma once
// Draws Windows metafiles held as pictures: the records our own metafile
// writer emits (pens, brushes, fonts, lines, rectangles, ellipses, polygons,
// text, bitmaps) and the bitmap records of WMF and EMF files. A metafile
// that uses anything else is not guessed at: it shows a labelled frame of
// its size, and its bytes stay as they are.
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QRectF>

class QPainter;

inline constexpr TResStringRec SMetafileNotShown{30420, "SMetafileNotShown", "Metafile picture"};

// True when every record of the metafile (placeable or plain WMF, or EMF)
// can be drawn.
bool CanDrawMetafile(const QByteArray &bytes);
// Draws the metafile stretched into rect, or the labelled frame when it
// cannot be drawn. Returns whether the metafile itself was drawn.
bool DrawMetafile(QPainter &painter, const QByteArray &bytes, const QRectF &rect);
// The grey frame with its label that stands for an undrawable metafile.
void DrawMetafilePlaceholder(QPainter &painter, const QRectF &rect);
