/*
 * Runs action bars from the style registry down to the mouse click. A bar finds its style through
 * its manager, or by the default name without one, and takes its colour map from that style when
 * constructed. RecreateControls then asks the style for one control per item and lays the controls
 * out. Each control keeps plain pointers to its bar and its item, so both must stay alive while it
 * is in use. A left press and release inside a control ends in Click, which triggers the item's
 * action.
 */
#include "controls/actionbars/UnitActionBars.h"

#include "controls/actionbars/WinXPStyleActnCtrls.h"

#include <QMouseEvent>
#include <QPainter>

namespace UnitActionBars {

// The registry does not own the styles; a style has to be unregistered before it is destroyed. The
// order is that of registration.
struct TRegistry
{
    std::vector<TActionBarStyleEx *> Styles;
    QString Default;
};

TRegistry &Registry()
{
    static TRegistry registry;
    static bool initialised = false;
    if (!initialised) {
        // Set before the call, because the style registers through Register, which enters this
        // function again; otherwise the calls would never end.
        initialised = true;
        InitWinXPStyle(); // the program's style registers itself first
    }
    return registry;
}

} // namespace UnitActionBars

int TCustomImageList::Add(const QImage &image)
{
    FImages.push_back(image);
    return int(FImages.size()) - 1;
}

QImage TCustomImageList::Image(int index) const
{
    // An index out of range gives a null image, so the -1 that ActionImageIndex returns for "no
    // image" can be passed straight in.
    return index >= 0 && index < Count() ? FImages[std::size_t(index)] : QImage();
}

int ActionImageIndex(const QAction *action)
{
    if (!action)
        return -1;
    const QVariant v = action->property("ImageIndex");
    return v.isValid() ? v.toInt() : -1;
}

void SetActionImageIndex(QAction *action, int index)
{
    action->setProperty("ImageIndex", index);
}

// Raises changed() only for a new index, which repaints the controls connected to this action.
// OnItemSelected is not called from here.
void TCustomListAction::SetItemIndex(int value)
{
    if (FItemIndex == value)
        return;
    FItemIndex = value;
    Q_EMIT changed();
}

TActionClientItem *TActionClientItem::Add(QAction *action)
{
    // Items are held by pointer, so the address returned stays valid when the vector grows. The
    // parent item owns the new one.
    Items.push_back(std::make_unique<TActionClientItem>(action));
    return Items.back().get();
}

// --- styles --------------------------------------------------------------

void TActionBarStyles::Register(TActionBarStyleEx *style)
{
    auto &r = UnitActionBars::Registry();
    // Registering the same style twice leaves one entry.
    if (std::find(r.Styles.begin(), r.Styles.end(), style) == r.Styles.end())
        r.Styles.push_back(style);
}

void TActionBarStyles::Unregister(TActionBarStyleEx *style)
{
    auto &r = UnitActionBars::Registry();
    std::erase(r.Styles, style);
}

// Compares names exactly; if two styles share a name, the one registered first is found.
TActionBarStyleEx *TActionBarStyles::Find(const QString &name)
{
    for (TActionBarStyleEx *s : UnitActionBars::Registry().Styles)
        if (s->GetStyleName() == name)
            return s;
    return nullptr;
}

QStringList TActionBarStyles::Names()
{
    QStringList names;
    for (TActionBarStyleEx *s : UnitActionBars::Registry().Styles)
        names << s->GetStyleName();
    return names;
}

QString TActionBarStyles::DefaultStyleName()
{
    return UnitActionBars::Registry().Default;
}

void TActionBarStyles::SetDefaultStyleName(const QString &name)
{
    UnitActionBars::Registry().Default = name;
}

// Looks the style up on each call, so a style registered later is picked up. An unknown name falls
// back to the default, and the result is null if that is not registered either.
TActionBarStyleEx *TActionManager::Style() const
{
    if (TActionBarStyleEx *s = TActionBarStyles::Find(FStyleName))
        return s;
    return TActionBarStyles::Find(TActionBarStyles::DefaultStyleName());
}

// --- item controls -------------------------------------------------------

TCustomActionControl::TCustomActionControl(TCustomActionBar *bar, TActionClientItem *item)
    : QWidget(bar), FBar(bar), FItem(item)
{
    setMouseTracking(true);
    // A change of the action repaints the control but does not lay the bar out again, even if the
    // text became longer. qOverload picks the update() without arguments.
    if (item->Action)
        connect(item->Action, &QAction::changed, this, qOverload<>(&QWidget::update));
}

const TCustomActionBarColorMap &TCustomActionControl::ColorMap() const
{
    return FBar->ColorMap();
}

QColor TCustomActionControl::Colour(TColor c) const
{
    return ColorToRGB(c, palette());
}

void TCustomActionControl::SetSelected(bool value)
{
    if (FSelected != value) {
        FSelected = value;
        update();
    }
}

void TCustomActionControl::SetHot(bool value)
{
    if (FHot != value) {
        FHot = value;
        update();
    }
}

QSize TCustomActionControl::CalcSize() const
{
    // Eight pixels on each side of the text and a fixed height: a text 40 wide gives 56 by 22.
    return QSize(QFontMetrics(font()).horizontalAdvance(FItem->Text()) + 16, 22);
}

void TCustomActionControl::Click()
{
    // The action is a QPointer, which turns null when the action is deleted, so the item may
    // outlive it.
    if (FItem->Action && FItem->Action->isEnabled())
        FItem->Action->trigger();
}

void TCustomActionControl::enterEvent(QEnterEvent *)
{
    SetHot(true);
}

void TCustomActionControl::leaveEvent(QEvent *)
{
    SetHot(false);
    // Forgetting the press makes a later release do nothing.
    FPressed = false;
}

void TCustomActionControl::mousePressEvent(QMouseEvent *e)
{
    // In design mode no press is recorded, so the release never reaches Click and the action does
    // not run.
    if (e->button() == Qt::LeftButton && !FBar->DesignMode()) {
        FPressed = true;
        update();
    }
}

void TCustomActionControl::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    update();
    // Releasing outside cancels the click. Click comes last because it may run any code of the
    // action; no member is touched after it.
    if (rect().contains(e->position().toPoint()))
        Click();
}

// --- bars ----------------------------------------------------------------

TCustomActionBar::TCustomActionBar(TActionBarKind kind, TActionManager *manager, QWidget *parent)
    : QWidget(parent), FKind(kind), FManager(manager)
{
    TActionBarStyleEx *style = Style();
    // Without a style the bar gets the base colour map, so FColorMap is never null and ColorMap()
    // can dereference it.
    FColorMap = style ? style->CreateColorMap() : std::make_unique<TCustomActionBarColorMap>();
    FColorMap->UpdateColors();
}

TCustomActionBar::~TCustomActionBar() = default;

TActionBarStyleEx *TCustomActionBar::Style() const
{
    return FManager ? FManager->Style() : TActionBarStyles::Find(TActionBarStyles::DefaultStyleName());
}

void TCustomActionBar::RecreateControls()
{
    // The old controls go at once, not through deleteLater, so this must not be called from within
    // an event handler of one of them. It happens before the style check, which leaves a bar
    // without a style empty.
    for (TCustomActionControl *c : FControls)
        delete c;
    FControls.clear();
    TActionBarStyleEx *style = Style();
    if (!style)
        return;
    for (auto &item : FRoot.Items) {
        TCustomActionControl *c = style->CreateControl(this, item.get());
        // A child made after its parent is already visible stays hidden until shown.
        c->show();
        FControls.push_back(c);
    }
    LayoutControls();
}

void TCustomActionBar::LayoutControls()
{
    const bool column = FKind == TActionBarKind::PopupMenu || FKind == TActionBarKind::CustomizeBar;
    int pos = column ? 1 : 2;
    // The first pass finds the widest or tallest control and the second gives that measure to all.
    // In a tool bar, controls of 56 by 22 and 80 by 22 land at x 2 and 58, and pos ends at 138.
    int across = 0;
    for (TCustomActionControl *c : FControls)
        across = qMax(across, column ? c->CalcSize().width() : c->CalcSize().height());
    for (TCustomActionControl *c : FControls) {
        const QSize s = c->CalcSize();
        if (column) {
            c->setGeometry(1, pos, across, s.height());
            pos += s.height();
        } else {
            c->setGeometry(pos, 1, s.width(), across);
            pos += s.width();
        }
    }
    // A column fits its contents exactly. A row only grows in width: the example above needs 140,
    // but a wider bar keeps its width; its height becomes 24.
    if (column)
        resize(across + 2, pos + 1);
    else
        resize(qMax(width(), pos + 2), across + 2);
}

void TCustomActionBar::SetDesignMode(bool value)
{
    FDesignMode = value;
    for (TCustomActionControl *c : FControls)
        c->update();
}

void TCustomActionBar::SetInMenuLoop(bool value)
{
    FMenuLoop = value;
    for (TCustomActionControl *c : FControls)
        c->update();
}

void TCustomActionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The same two kinds that LayoutControls stacks in a column get the menu colour and a frame.
    const bool menu = FKind == TActionBarKind::PopupMenu || FKind == TActionBarKind::CustomizeBar;
    p.fillRect(rect(), ColorToRGB(menu ? FColorMap->MenuColor : FColorMap->Color, palette()));
    if (menu) {
        p.setPen(ColorToRGB(FColorMap->FrameTopLeftOuter, palette()));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so it is shrunk to keep them visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
