/*
 * Converts between stored colour numbers and QColor. ColorToRGB sorts a value into one of three
 * kinds: no colour, a system index that SystemToRGB looks up in a palette, or plain red, green and
 * blue bytes. The one-argument form reads the application's palette at each call, so nothing here
 * goes stale when it changes.
 */
#include "controls/themes/UnitGraphicsColors.h"

#include <QGuiApplication>

namespace UnitGraphicsColors {

QColor SystemToRGB(int index, const QPalette &p)
{
    // The Active group is used whatever the window's state; only 17 reads the Disabled one.
    // Indexes without a case, such as 0 and 1, get the window colour.
    switch (index) {
    case 4: // menu
    case 5: // window
        return p.color(QPalette::Active, QPalette::Base);
    case 7: // menu text
    case 8: // window text
        return p.color(QPalette::Active, QPalette::Text);
    case 13:
        return p.color(QPalette::Active, QPalette::Highlight);
    case 14:
        return p.color(QPalette::Active, QPalette::HighlightedText);
    case 15:
        return p.color(QPalette::Active, QPalette::Button);
    case 16:
        return p.color(QPalette::Active, QPalette::Dark);
    case 17:
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return p.color(QPalette::Active, QPalette::ButtonText);
    case 20:
        return p.color(QPalette::Active, QPalette::Light);
    case 21:
        return p.color(QPalette::Active, QPalette::Shadow);
    case 22:
        return p.color(QPalette::Active, QPalette::Midlight);
    case 23:
        return p.color(QPalette::Active, QPalette::ToolTipText);
    case 24:
        return p.color(QPalette::Active, QPalette::ToolTipBase);
    case 6: // window frame
        return p.color(QPalette::Active, QPalette::Shadow);
    default:
        return p.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace UnitGraphicsColors

QColor ColorToRGB(TColor color)
{
    return ColorToRGB(color, QGuiApplication::palette());
}

QColor ColorToRGB(TColor color, const QPalette &palette)
{
    // Must come before the byte decoding, which would turn clNone into white and clDefault into
    // black.
    if (color == clNone || color == clDefault)
        return QColor();
    if (IsSystemColor(color))
        return UnitGraphicsColors::SystemToRGB(int(color & 0xFF), palette);
    const auto c = std::uint32_t(color);
    // Red is the low byte: 0x800000 gives red 0, green 0 and blue 128.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor ColorFromRGB(const QColor &color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}
