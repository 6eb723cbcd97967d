/*
 * Draws themed parts through the current Qt style and answers whether themes are on. A forced
 * setting overrides the answer derived from the application's style, and the two setters raise
 * OnThemeChange when the effective answer moves. DrawElement translates a part and state into Qt
 * style options, with StateFlags supplying the state bits. It does not check ThemesEnabled itself,
 * so choosing the classic drawing is up to the caller.
 */
#include "controls/themes/UnitThemeServices.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace UnitThemeServices {

QStyle *StyleOf(const QWidget *w)
{
    return w ? w->style() : QApplication::style();
}

QStyle::State StateFlags(TThemedState s)
{
    // Disabled replaces the Enabled flag, while the other states add to it. Pressed and Checked
    // carry On without Raised, which lets a style tell them from a normal button.
    QStyle::State st = QStyle::State_Enabled;
    switch (s) {
    case TThemedState::Disabled:
        st = QStyle::State_None;
        break;
    case TThemedState::Hot:
        st |= QStyle::State_MouseOver | QStyle::State_Raised;
        break;
    case TThemedState::Pressed:
        st |= QStyle::State_Sunken | QStyle::State_On;
        break;
    case TThemedState::Checked:
        st |= QStyle::State_On;
        break;
    case TThemedState::Normal:
        st |= QStyle::State_Raised;
        break;
    }
    return st;
}

} // namespace UnitThemeServices

TThemeServices &TThemeServices::Instance()
{
    // Built on first use and shared by the whole program, so OnThemeChange is one handler for
    // everybody.
    static TThemeServices services;
    return services;
}

bool TThemeServices::ThemesEnabled() const
{
    if (FForced >= 0)
        return FForced == 1;
    // Read from the style at each call, so a change of application style can alter the answer
    // without OnThemeChange being raised here.
    const QStyle *style = QApplication::style();
    return !style || style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void TThemeServices::SetThemesEnabled(bool on)
{
    // Effective answers are compared, not FForced: forcing themes on while the platform already
    // says on moves FForced from -1 to 1 but raises nothing.
    const bool before = ThemesEnabled();
    FForced = on ? 1 : 0;
    if (before != ThemesEnabled() && OnThemeChange)
        OnThemeChange();
}

void TThemeServices::ResetThemesEnabled()
{
    const bool before = ThemesEnabled();
    FForced = -1;
    if (before != ThemesEnabled() && OnThemeChange)
        OnThemeChange();
}

void TThemeServices::DrawElement(QPainter &painter, TThemedElementDetails details, const QRect &rect,
                                 const QWidget *widget) const
{
    using namespace UnitThemeServices;
    QStyle *style = StyleOf(widget);
    painter.save();
    switch (details.Part) {
    case TThemedPart::ToolBarButton: {
        QStyleOptionToolButton opt;
        // initFrom also fills in the widget's own rectangle and state, so both must be assigned
        // after it.
        if (widget)
            opt.initFrom(widget);
        opt.rect = rect;
        opt.state = StateFlags(details.State);
        opt.subControls = QStyle::SC_ToolButton;
        opt.activeSubControls = QStyle::SC_ToolButton;
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &painter, widget);
        break;
    }
    case TThemedPart::ComboDropDown: {
        QStyleOptionButton opt;
        if (widget)
            opt.initFrom(widget);
        opt.rect = rect;
        opt.state = StateFlags(details.State);
        style->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &painter, widget);
        // The copy keeps the button's palette and state for the arrow. Its side is half the
        // shorter edge but at least 4: a 16 x 20 button gets 8, a 6 x 20 one gets 4.
        QStyleOption arrow = opt;
        const int side = qMax(4, qMin(rect.width(), rect.height()) / 2);
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(rect.center());
        if (details.State == TThemedState::Pressed)
            arrow.rect.translate(1, 1);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, widget);
        break;
    }
    case TThemedPart::RebarBackground: {
        QStyleOptionToolBar opt;
        if (widget)
            opt.initFrom(widget);
        opt.rect = rect;
        opt.state = StateFlags(details.State) | QStyle::State_Horizontal;
        opt.toolBarArea = Qt::TopToolBarArea;
        opt.positionOfLine = QStyleOptionToolBar::OnlyOne;
        opt.positionWithinLine = QStyleOptionToolBar::OnlyOne;
        // Styles that leave the tool-bar panel alone still get a band face.
        const QPalette pal = widget ? widget->palette() : QApplication::palette();
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, pal.color(QPalette::Light));
        g.setColorAt(1, pal.color(QPalette::Button));
        // Painted before the style's own tool bar, which would otherwise be hidden under the
        // gradient.
        painter.fillRect(rect, g);
        style->drawControl(QStyle::CE_ToolBar, &opt, &painter, widget);
        break;
    }
    }
    painter.restore();
}

QRect TThemeServices::ContentRect(TThemedElementDetails details, const QRect &rect, const QWidget *widget) const
{
    // With a frame width of 2, a button's content is inset by 3 on each side, so 30 x 20 becomes
    // 24 x 14.
    const int frame = UnitThemeServices::StyleOf(widget)->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    switch (details.Part) {
    case TThemedPart::ToolBarButton:
    case TThemedPart::ComboDropDown:
        return rect.adjusted(frame + 1, frame + 1, -(frame + 1), -(frame + 1));
    case TThemedPart::RebarBackground:
        return rect;
    }
    return rect;
}
