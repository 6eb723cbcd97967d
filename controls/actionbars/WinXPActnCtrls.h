#pragma once
// Item controls of the "Windows XP Style" action bars: plain native-looking
// menus (solid highlight bars, no glyph gutter, disabled glyphs taken from
// the right half of double-width images) and XP tool-bar buttons.
#include "controls/actionbars/UnitActionBars.h"

// Item of popup menus and customise bars.
class TWinXPStyleMenuItem : public TCustomActionControl
{
    Q_OBJECT
public:
    using TCustomActionControl::TCustomActionControl;
    QSize CalcSize() const override;
    // Where the glyph goes and where the text starts.
    static constexpr int GlyphLeft = 3;
    static constexpr int GlyphTop = 2;
    static constexpr int TextLeft = 24;

protected:
    void paintEvent(QPaintEvent *e) override;
    void DrawGlyph(QPainter &p);
};

// The add/remove entry of a customise bar: a menu item with a check box.
class TWinXPStyleAddRemoveItem : public TWinXPStyleMenuItem
{
    Q_OBJECT
public:
    using TWinXPStyleMenuItem::TWinXPStyleMenuItem;
};

// Top-level item of the main menu bar.
class TWinXPStyleMenuButton : public TCustomActionControl
{
    Q_OBJECT
public:
    using TCustomActionControl::TCustomActionControl;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// Tool-bar button.
class TWinXPStyleButton : public TCustomActionControl
{
    Q_OBJECT
public:
    using TCustomActionControl::TCustomActionControl;
    QSize CalcSize() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void PaintButton(QPainter &p, const QRect &r, bool highlighted);
};

class TWinXPStylePopupMenu;

// Tool-bar button with items: a 9-pixel arrow part opens them.
class TWinXPStyleDropDownBtn : public TWinXPStyleButton
{
    Q_OBJECT
public:
    TWinXPStyleDropDownBtn(TCustomActionBar *bar, TActionClientItem *item);
    ~TWinXPStyleDropDownBtn() override;
    QSize CalcSize() const override;
    bool DroppedDown() const;
    void DropDown();
    void CloseUp();
    TWinXPStylePopupMenu *Popup() const { return FPopup.get(); }
    static constexpr int ArrowWidth = 9;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    std::unique_ptr<TWinXPStylePopupMenu> FPopup;
};

// The button at the foot of a popup that shows its unused items.
class TWinXPStyleExpandBtn : public TCustomActionControl
{
    Q_OBJECT
public:
    TWinXPStyleExpandBtn(TCustomActionBar *bar, TActionClientItem *item);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    QSize CalcSize() const override { return QSize(40, 12); }
    void Click() override;
    std::function<void()> OnExpand;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool FFlat = true;
};

// Popup of a drop-down button: a column of menu items and, while it hides
// unused items, an expand button.
class TWinXPStylePopupMenu : public TCustomActionBar
{
    Q_OBJECT
public:
    TWinXPStylePopupMenu(TActionManager *manager, TActionClientItem *parentItem, QWidget *parent = nullptr);
    TWinXPStyleExpandBtn *ExpandButton() const { return FExpand; }
    bool Expanded() const { return FExpanded; }
    void Expand();

private:
    void Build();
    TActionClientItem *FParentItem;
    TActionClientItem FExpandItem;
    TWinXPStyleExpandBtn *FExpand = nullptr;
    bool FExpanded = false;
};

// Tool bars, main menu bars and popup menus of a manager.
class TActionToolBar : public TCustomActionBar
{
    Q_OBJECT
public:
    explicit TActionToolBar(TActionManager *manager, QWidget *parent = nullptr)
        : TCustomActionBar(TActionBarKind::ToolBar, manager, parent) {}
};

class TActionMainMenuBar : public TCustomActionBar
{
    Q_OBJECT
public:
    explicit TActionMainMenuBar(TActionManager *manager, QWidget *parent = nullptr)
        : TCustomActionBar(TActionBarKind::MainMenuBar, manager, parent) {}
};

class TActionPopupMenu : public TCustomActionBar
{
    Q_OBJECT
public:
    explicit TActionPopupMenu(TActionManager *manager, QWidget *parent = nullptr)
        : TCustomActionBar(TActionBarKind::PopupMenu, manager, parent) {}
};
