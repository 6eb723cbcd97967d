/*
 * Cuts a strip of button images into one picture per state and places it beside a caption. Draw
 * ties the parts together: it gets both positions from CalcLayout, takes the picture from
 * StateImage and then writes the text. StateImage keeps its results in FCache, which depends on
 * the strip and on the image count, so a change to either empties it. Set the strip first and the
 * count second, because a new strip can replace the count.
 */
#include "controls/buttons/UnitButtonGlyph.h"

#include <QFontMetrics>
#include <QPainter>

void TButtonGlyph::SetGlyph(const QImage &glyph)
{
    FOriginal = glyph;
    FCache.clear();
    // As the speed button does: a strip whose width is a whole multiple of
    // its height holds that many images.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        // A 64 by 16 strip gives 4 images. One of 80 by 16 gives 5, which is out of range, so the
        // earlier count stays, as it does when the width is no multiple of the height.
        const int n = glyph.width() / glyph.height();
        if (n >= 1 && n <= 4)
            FNumGlyphs = n;
    }
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    value = qBound(1, value, 4);
    if (value != FNumGlyphs) {
        FNumGlyphs = value;
        FCache.clear();
    }
}

QSize TButtonGlyph::GlyphSize() const
{
    if (FOriginal.isNull())
        return QSize(0, 0);
    // Whole-number division drops left-over columns: a strip 50 wide with 3 images gives 16 for
    // each. The count is never below 1, so the division is valid.
    return QSize(FOriginal.width() / FNumGlyphs, FOriginal.height());
}

QImage TButtonGlyph::StateImage(TButtonState state) const
{
    if (FOriginal.isNull())
        return QImage();
    const int key = int(state);
    auto it = FCache.find(key);
    if (it != FCache.end())
        return it->second;
    int index = int(state);
    // A state without its own image borrows one: with 3 images bsExclusive (3) takes image 2, the
    // down picture, while with 2 images both bsDown and bsExclusive take image 0.
    if (index >= FNumGlyphs)
        index = state == TButtonState::bsExclusive && FNumGlyphs > 2 ? 2 : 0;
    const QSize size = GlyphSize();
    // In this format a pixel is one QRgb, which the cast of the scan line below relies on.
    QImage img = FOriginal.copy(index * size.width(), 0, size.width(), size.height())
                     .convertToFormat(QImage::Format_ARGB32);
    // Read from the whole strip, so the first image's corner sets the mask colour for the others
    // too. The comparison below forces alpha to full on both sides, so just red, green and blue
    // count.
    const QRgb transparent = FOriginal.pixel(0, FOriginal.height() - 1);
    const bool makeDisabled = state == TButtonState::bsDisabled && FNumGlyphs < 2;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] | 0xFF000000u) == (transparent | 0xFF000000u))
                line[x] = 0;
            else if (makeDisabled) // a greyed copy: dark pixels become shadow grey
                line[x] = qGray(line[x]) < 192 ? qRgb(128, 128, 128) : 0;
        }
    }
    FCache[key] = img;
    return img;
}

void TButtonGlyph::CalcLayout(QPainter &p, const QRect &client, QPoint offset, const QString &caption,
                              TButtonLayout layout, int margin, int spacing, bool rightToLeft, QPoint &glyphPos,
                              QRect &textBounds) const
{
    const QFontMetrics fm(p.font());
    const QSize textSize = caption.isEmpty() ? QSize(0, 0) : QSize(fm.horizontalAdvance(caption), fm.height());
    const QSize glyphSize = GlyphSize();
    const QSize clientSize = client.size();
    if (rightToLeft) {
        if (layout == TButtonLayout::blGlyphLeft)
            layout = TButtonLayout::blGlyphRight;
        else if (layout == TButtonLayout::blGlyphRight)
            layout = TButtonLayout::blGlyphLeft;
    }
    QPoint textPos;
    const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    if (horizontal) {
        glyphPos.setY((clientSize.height() - glyphSize.height() + 1) / 2);
        textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
    } else {
        glyphPos.setX((clientSize.width() - glyphSize.width() + 1) / 2);
        textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
    }
    // With glyph or caption missing there is no gap to keep. The zero also rules out the
    // negative-spacing branches below.
    if (textSize.width() == 0 || glyphSize.width() == 0)
        spacing = 0;
    const int clientExtent = horizontal ? clientSize.width() : clientSize.height();
    const int glyphExtent = horizontal ? glyphSize.width() : glyphSize.height();
    const int textExtent = horizontal ? textSize.width() : textSize.height();
    // Just -1 centres; another negative margin would be used as it stands. In a client 23 wide, a
    // glyph of 16 without caption gets (23 - 16 + 1) / 2 = 4. With negative spacing the free room
    // is split in three: client 60, glyph 16 and text 20 give a margin and a gap of 8.
    if (margin == -1) {
        if (spacing < 0) {
            margin = (clientExtent - (glyphExtent + textExtent)) / 3;
            spacing = margin;
        } else {
            margin = (clientExtent - (glyphExtent + spacing + textExtent) + 1) / 2;
        }
    } else if (spacing < 0) {
        // With a fixed margin the caption is centred in the rest: client 60, margin 4, glyph 16
        // and text 20 leave 20, so the gap is 10.
        spacing = (clientExtent - (margin + glyphExtent) - textExtent) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyphSize.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        glyphPos.setX(clientSize.width() - margin - glyphSize.width());
        textPos.setX(glyphPos.x() - spacing - textSize.width());
        break;
    case TButtonLayout::blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyphSize.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        glyphPos.setY(clientSize.height() - margin - glyphSize.height());
        textPos.setY(glyphPos.y() - spacing - textSize.height());
        break;
    }
    // Up to here positions count from the client's own corner. The offset moves glyph and caption
    // together, which gives the pressed shift.
    glyphPos += client.topLeft() + offset;
    textBounds = QRect(textPos + client.topLeft() + offset, textSize);
}

QRect TButtonGlyph::Draw(QPainter &p, const QRect &client, QPoint offset, const QString &caption,
                         TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent,
                         bool rightToLeft, const QColor &fontColor, const QColor &disabledHighlight,
                         const QColor &disabledShadow) const
{
    QPoint glyphPos;
    QRect textBounds;
    CalcLayout(p, client, offset, caption, layout, margin, spacing, rightToLeft, glyphPos, textBounds);
    if (!FOriginal.isNull())
        p.drawImage(glyphPos, StateImage(state));
    if (!caption.isEmpty()) {
        p.save();
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        // The embossed look is the caption drawn twice, the light copy first and one pixel down
        // and right, so the shadow copy lies on top. An invalid highlight colour selects a single
        // pass in fontColor.
        if (state == TButtonState::bsDisabled && disabledHighlight.isValid()) {
            p.setPen(disabledHighlight);
            p.drawText(textBounds.translated(1, 1), flags, caption);
            p.setPen(disabledShadow);
        } else {
            p.setPen(fontColor);
        }
        p.drawText(textBounds, flags, caption);
        p.restore();
    }
    (void)transparent; // the glyph's mask already keeps what lies behind
    return textBounds;
}
