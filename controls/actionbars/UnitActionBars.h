#pragma once
// A small action-bar framework: action items in tool bars, main menu bars,
// popup menus and customise bars, drawn by item controls that a named
// action-bar style chooses and colours through its colour map.
#include "controls/UnitGridTypes.h"
#include "controls/themes/UnitGraphicsColors.h"

#include <QAction>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class TCustomActionBar;
class TActionManager;

// Images of the same size, by index.
class TCustomImageList
{
public:
    TCustomImageList(int width = 16, int height = 16) : FWidth(width), FHeight(height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    int Add(const QImage &image);
    QImage Image(int index) const;

private:
    int FWidth, FHeight;
    std::vector<QImage> FImages;
};

// An action's image index lives in the action's "ImageIndex" property.
int ActionImageIndex(const QAction *action);
void SetActionImageIndex(QAction *action, int index);

struct TListActionItem
{
    QString Caption;
    int ImageIndex = -1;
    int Data = 0; // a colour for the combos of the action bars
};

// A list action: items to pick from and the index of the picked one.
class TCustomListAction : public QAction
{
    Q_OBJECT
public:
    explicit TCustomListAction(QObject *parent = nullptr, bool isVirtual = false)
        : QAction(parent), FVirtual(isVirtual) {}
    bool Virtual() const { return FVirtual; }
    std::vector<TListActionItem> Items;
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    // Raised when an item is picked, with its index.
    std::function<void(QObject *Sender, int Index)> OnItemSelected;

private:
    bool FVirtual;
    int FItemIndex = -1;
};

// One entry of an action bar: an action (or a caption), child items for
// drop-downs and menus, and flags the style looks at.
class TActionClientItem
{
public:
    explicit TActionClientItem(QAction *action = nullptr) : Action(action) {}
    QPointer<QAction> Action;
    QString Caption; // used when there is no action; "-" is a separator
    bool Unused = false;
    bool AddRemove = false; // the add/remove entry of a customise bar
    std::vector<std::unique_ptr<TActionClientItem>> Items;

    TActionClientItem *Add(QAction *action = nullptr);
    bool HasItems() const { return !Items.empty(); }
    bool Separator() const { return !Action && Caption == QLatin1String("-"); }
    QString Text() const { return Action ? Action->text() : Caption; }
    bool Enabled() const { return !Action || Action->isEnabled(); }
    bool Checked() const { return Action && Action->isChecked(); }
};

// Colours every item control draws with.
class TCustomActionBarColorMap
{
public:
    virtual ~TCustomActionBarColorMap() = default;
    // Brings the colours in line with the system; the base keeps them.
    virtual void UpdateColors() {}

    TColor BtnFrameColor = clDefault;
    TColor BtnSelectedColor = clDefault;
    TColor Color = clBtnFace;
    TColor DisabledColor = clGray;
    TColor DisabledFontColor = clGrayText;
    TColor DisabledFontShadow = clBtnHighlight;
    TColor FontColor = clWindowText;
    TColor FrameTopLeftInner = clWhite;
    TColor FrameTopLeftOuter = clBtnShadow;
    TColor FrameBottomRightInner = clWhite;
    TColor FrameBottomRightOuter = clBtnShadow;
    TColor HighlightColor = clHighlight;
    TColor HotColor = clDefault;
    TColor HotFontColor = clDefault;
    TColor MenuColor = clWindow;
    TColor SelectedColor = clHighlight;
    TColor SelectedFontColor = clHighlightText;
    TColor ShadowColor = cl3DDkShadow;
    TColor UnusedColor = clHighlight;
};

enum class TActionBarKind { ToolBar, MainMenuBar, CustomizeBar, PopupMenu, Other };

// The item control classes a style can choose.
enum class TItemControlClass {
    MenuItem,
    MenuButton,
    Button,
    DropDownButton,
    ComboControl,
    AddRemoveItem,
};

// Base of the item controls: one item, drawn in its bar's colours.
class TCustomActionControl : public QWidget
{
    Q_OBJECT
public:
    TCustomActionControl(TCustomActionBar *bar, TActionClientItem *item);
    TActionClientItem *ActionClient() const { return FItem; }
    TCustomActionBar *ActionBar() const { return FBar; }
    const TCustomActionBarColorMap &ColorMap() const;
    QColor Colour(TColor c) const;

    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    bool MouseInControl() const { return FHot; }
    void SetHot(bool value);
    bool Pressed() const { return FPressed; }
    virtual QSize CalcSize() const;
    virtual void Click();

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

    TCustomActionBar *FBar;
    TActionClientItem *FItem;
    bool FSelected = false;
    bool FHot = false;
    bool FPressed = false;
};

class TActionBarStyleEx
{
public:
    virtual ~TActionBarStyleEx() = default;
    virtual QString GetStyleName() const = 0;
    virtual std::unique_ptr<TCustomActionBarColorMap> CreateColorMap() const = 0;
    virtual TItemControlClass GetControlClass(TActionBarKind bar, const TActionClientItem &item) const = 0;
    // Makes the control of the chosen class for an item of `bar`.
    virtual TCustomActionControl *CreateControl(TCustomActionBar *bar, TActionClientItem *item) const = 0;
};

// The registered styles; the default style is the one action managers that
// name no style use.
class TActionBarStyles
{
public:
    static void Register(TActionBarStyleEx *style);
    static void Unregister(TActionBarStyleEx *style);
    static TActionBarStyleEx *Find(const QString &name);
    static QStringList Names();
    static QString DefaultStyleName();
    static void SetDefaultStyleName(const QString &name);
};

class TActionManager
{
public:
    QString StyleName() const { return FStyleName; }
    void SetStyleName(const QString &name) { FStyleName = name; }
    // The named style, else the default one.
    TActionBarStyleEx *Style() const;
    TCustomImageList *Images = nullptr;

private:
    QString FStyleName;
};

// A bar of item controls laid out in a row (tool and menu bars) or a column
// (popup menus and customise bars).
class TCustomActionBar : public QWidget
{
    Q_OBJECT
public:
    TCustomActionBar(TActionBarKind kind, TActionManager *manager, QWidget *parent = nullptr);
    ~TCustomActionBar() override;

    TActionBarKind Kind() const { return FKind; }
    TActionManager *ActionManager() const { return FManager; }
    TActionBarStyleEx *Style() const;
    TCustomActionBarColorMap &ColorMap() const { return *FColorMap; }
    TActionClientItem &Items() { return FRoot; }
    // Builds one control per item through the style.
    void RecreateControls();
    int ControlCount() const { return int(FControls.size()); }
    TCustomActionControl *Controls(int index) const { return FControls.at(std::size_t(index)); }
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool value);
    // Something is being dragged onto the bar (customising).
    bool Dragging() const { return FDragging; }
    void SetDragging(bool value) { FDragging = value; }
    // Menu tracking: the main menu bar is open.
    bool InMenuLoop() const { return FMenuLoop; }
    void SetInMenuLoop(bool value);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void LayoutControls();
    TActionBarKind FKind;
    TActionManager *FManager;
    std::unique_ptr<TCustomActionBarColorMap> FColorMap;
    TActionClientItem FRoot;
    std::vector<TCustomActionControl *> FControls;
    bool FDesignMode = false;
    bool FDragging = false;
    bool FMenuLoop = false;
};
