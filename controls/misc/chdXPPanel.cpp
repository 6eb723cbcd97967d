/*
 * Paints a plain button-face panel and, when asked and available, the theme's band background over
 * it.
 */
#include "controls/misc/chdXPPanel.h"

#include "controls/themes/UnitGraphicsColors.h"
#include "controls/themes/UnitThemeServices.h"

#include <QPainter>

TchdXPPanel::TchdXPPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // does not show its parent's background
}

QRect TchdXPPanel::ThemeRect() const
{
    // The corners are inclusive: a 100 x 20 panel with offsets 10 and 4 gives (-10, -4) to (99,
    // 19), a rectangle of 110 x 24.
    return QRect(QPoint(-ThemeXOffset, -ThemeYOffset), QPoint(width() - 1, height() - 1));
}

void TchdXPPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The widget declares itself opaque, so every pixel must be filled here, even if no theme is
    // drawn.
    p.fillRect(rect(), ColorToRGB(clBtnFace, palette()));
    if (Themed && ThemeServices().ThemesEnabled())
        ThemeServices().DrawElement(p, {TThemedPart::RebarBackground, TThemedState::Normal}, ThemeRect(), this);
}
