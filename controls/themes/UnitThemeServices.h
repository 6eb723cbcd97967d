#pragma once
// The theme layer the program's own controls draw through. Themes count as on
// unless the application runs the classic Qt style ("windows") or they were
// switched off; each themed part is drawn through the current Qt style, and
// every control keeps a classic drawing for when themes are off.
#include <QRect>
#include <functional>

class QPainter;
class QWidget;

enum class TThemedPart {
    ToolBarButton,    // raised tool-bar button
    ComboDropDown,    // drop-down button of a combo box
    RebarBackground,  // band background of a tool-bar container
};

enum class TThemedState { Normal, Hot, Pressed, Disabled, Checked };

struct TThemedElementDetails
{
    TThemedPart Part = TThemedPart::ToolBarButton;
    TThemedState State = TThemedState::Normal;
    friend bool operator==(const TThemedElementDetails &, const TThemedElementDetails &) = default;
};

class TThemeServices
{
public:
    static TThemeServices &Instance();

    // On when the platform look allows it and nobody switched themes off.
    bool ThemesEnabled() const;
    // Forces themes on or off (false/true), or back to the platform's
    // answer (Reset). Raises OnThemeChange when the answer changes.
    void SetThemesEnabled(bool on);
    void ResetThemesEnabled();

    // Draws `details` over `rect`; `widget` gives the style and palette.
    void DrawElement(QPainter &painter, TThemedElementDetails details, const QRect &rect,
                     const QWidget *widget = nullptr) const;
    // The area inside the element's border, where content goes.
    QRect ContentRect(TThemedElementDetails details, const QRect &rect,
                      const QWidget *widget = nullptr) const;

    std::function<void()> OnThemeChange;

private:
    TThemeServices() = default;
    int FForced = -1; // -1 platform, 0 off, 1 on
};

inline TThemeServices &ThemeServices() { return TThemeServices::Instance(); }
