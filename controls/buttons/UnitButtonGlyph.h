#pragma once
// Glyph and caption of a speed button: up to four images side by side in
// one bitmap (up, disabled, down, exclusive), the transparent colour taken
// from the bottom-left pixel, a greyed image made for a missing disabled
// one, and the layout of glyph and caption inside the button.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <map>

class QPainter;

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TButtonGlyph
{
public:
    const QImage &Glyph() const { return FOriginal; }
    void SetGlyph(const QImage &glyph);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value); // 1 to 4
    QSize GlyphSize() const;

    // The image for a state, transparent colour already masked out.
    QImage StateImage(TButtonState state) const;

    // Where glyph and caption go in `client` (the speed button's own layout
    // rule; a negative margin centres, a negative spacing spreads).
    void CalcLayout(QPainter &p, const QRect &client, QPoint offset, const QString &caption,
                    TButtonLayout layout, int margin, int spacing, bool rightToLeft, QPoint &glyphPos,
                    QRect &textBounds) const;
    // Draws glyph and caption; returns the caption's rectangle.
    QRect Draw(QPainter &p, const QRect &client, QPoint offset, const QString &caption, TButtonLayout layout,
               int margin, int spacing, TButtonState state, bool transparent, bool rightToLeft,
               const QColor &fontColor, const QColor &disabledHighlight, const QColor &disabledShadow) const;

private:
    QImage FOriginal;
    int FNumGlyphs = 1;
    mutable std::map<int, QImage> FCache; // per state
};
