/*
 * Paints and sizes the menu items, menu buttons, tool buttons and popups of the XP look. The
 * controls read text, state and image index from their FItem, colours from the bar's map and
 * images from the bar's manager at each paint, and keep no copies. A drop-down button makes a
 * popup from its item's children. The popup leaves out unused children until its expand button is
 * clicked, which rebuilds the list in full.
 */
#include "controls/actionbars/WinXPActnCtrls.h"

#include "controls/actionbars/WinXpActnColorMaps.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace WinXPActnCtrls {

// drawRect with a thin pen covers one pixel more than the given width and height, so the rectangle
// is shrunk first: a 20 by 10 area is drawn as 19 by 9 and its outline just fills it. Saving the
// painter keeps the caller's pen and brush.
void Frame(QPainter &p, const QRect &r, const QColor &c)
{
    p.save();
    p.setPen(c);
    p.setBrush(Qt::NoBrush); // frames are drawn with a clear brush
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

// Draws the same two-stroke tick three times, each one pixel lower, to make it three pixels thick.
// It covers x + 1 to x + 7 and y + 1 to y + 7.
void CheckMark(QPainter &p, int x, int y, const QColor &c)
{
    p.save();
    p.setPen(c);
    for (int i = 0; i < 3; ++i) {
        p.drawLine(x + 1, y + 3 + i, x + 3, y + 5 + i);
        p.drawLine(x + 3, y + 5 + i, x + 7, y + 1 + i);
    }
    p.restore();
}

// Gives null for a bar without a manager as well as for a manager without images, so callers test
// the result before use.
TCustomImageList *ImagesOf(const TCustomActionBar *bar)
{
    return bar->ActionManager() ? bar->ActionManager()->Images : nullptr;
}

} // namespace WinXPActnCtrls

// --- menu item -----------------------------------------------------------

QSize TWinXPStyleMenuItem::CalcSize() const
{
    // The text starts at TextLeft and keeps 24 pixels free behind it: a caption 50 pixels wide
    // gives 24 + 50 + 24 = 98. A separator needs just 3 pixels of height for its line.
    const int h = FItem->Separator() ? 3 : 20;
    return QSize(TextLeft + QFontMetrics(font()).horizontalAdvance(FItem->Text()) + 24, h);
}

void TWinXPStyleMenuItem::DrawGlyph(QPainter &p)
{
    const TCustomActionBarColorMap &map = ColorMap();
    const int index = ActionImageIndex(FItem->Action);
    TCustomImageList *images = WinXPActnCtrls::ImagesOf(FBar);
    // The tick takes the glyph's place only when there is no glyph to draw. The shadow goes first,
    // one pixel right and down, so that the tick itself covers it.
    if (FItem->Checked() && (index < 0 || !images)) {
        // Checked without glyph: a check mark with a shadow.
        WinXPActnCtrls::CheckMark(p, 6 + 1, 3 + 1, Colour(map.DisabledFontShadow));
        WinXPActnCtrls::CheckMark(p, 6, 3, Colour(FItem->Enabled() ? map.FontColor : map.DisabledFontColor));
        return;
    }
    if (index < 0 || !images)
        return;
    const QImage image = images->Image(index);
    if (image.isNull())
        return;
    // Double-width images hold the normal glyph left and the disabled one right.
    QImage piece = image;
    // An image list 16 pixels wide has no disabled half, so its image is used whole. Otherwise a
    // 16-pixel piece is cut at x = 0, or at x = 16 for a disabled item; design mode keeps the
    // normal half even for disabled items.
    if (images->Width() != 16)
        piece = image.copy(FItem->Enabled() || FBar->DesignMode() ? 0 : 16, 0, 16, image.height());
    p.drawImage(GlyphLeft, GlyphTop, piece);
}

void TWinXPStyleMenuItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TCustomActionBarColorMap &map = ColorMap();
    const QRect r = rect();
    const bool separator = FItem->Separator();
    p.fillRect(r, Colour(map.MenuColor));
    // A separator is marked as selected only in design mode, and no item is while the bar is
    // dragging. Design mode draws just the frame, so the item's normal colours stay readable
    // inside it.
    if (FSelected && !FBar->Dragging() && !(separator && !FBar->DesignMode())) {
        if (!FBar->DesignMode() && !separator)
            p.fillRect(r, Colour(map.SelectedColor));
        WinXPActnCtrls::Frame(p, r, Colour(map.BtnFrameColor));
    }
    if (separator) {
        // For the 3-pixel separator height the line falls on y = 1, the middle row. Returning here
        // keeps glyph and caption off separators.
        p.setPen(Colour(map.DisabledFontColor));
        p.drawLine(0, r.height() / 2, r.right(), r.height() / 2);
        return;
    }
    DrawGlyph(p);
    QColor text = Colour(map.FontColor);
    if (!FItem->Enabled())
        text = Colour(map.DisabledFontColor); // once, without a shadow
    else if (FSelected)
        text = Colour(map.SelectedFontColor);
    p.setPen(text);
    p.setFont(font());
    // The rectangle starts one pixel above the item but keeps the full height, which lifts the
    // centred text by one pixel.
    const QRect textRect(TextLeft, -1, r.width() - TextLeft, r.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, FItem->Text());
}

// --- main menu button ----------------------------------------------------

void TWinXPStyleMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TCustomActionBarColorMap &map = ColorMap();
    QRect r = rect();
    p.fillRect(r, Colour(map.Color));
    // Inside the menu loop the selection decides and hovering is ignored; outside it only hovering
    // counts. So two buttons do not light up at once when the mouse rests on one and the keyboard
    // has chosen another.
    const bool lit = (FBar->InMenuLoop() && FSelected) || (!FBar->InMenuLoop() && FHot);
    if (lit) {
        p.fillRect(r, Colour(map.SelectedColor));
        r.adjust(1, 1, -1, -1);
    }
    p.setPen(Colour(lit ? map.SelectedFontColor : (FItem->Enabled() ? map.FontColor : map.DisabledFontColor)));
    p.drawText(r.translated(1, 0), Qt::AlignCenter | Qt::TextShowMnemonic, FItem->Text());
}

// --- tool-bar button -----------------------------------------------------

QSize TWinXPStyleButton::CalcSize() const
{
    // Double-width images are halved, as only one half is shown: a list 32 pixels wide gives 32 /
    // 2 + 7 = 23, the same as a 16-pixel list. Without a usable image the caption sets the width.
    const int index = ActionImageIndex(FItem->Action);
    TCustomImageList *images = WinXPActnCtrls::ImagesOf(FBar);
    if (index >= 0 && images)
        return QSize(images->Width() / (images->Width() == 16 ? 1 : 2) + 7, 22);
    return QSize(QFontMetrics(font()).horizontalAdvance(FItem->Text()) + 12, 22);
}

// Shared by the plain button and the drop-down button. The caller passes the area, so the
// drop-down can leave out its arrow part, and uses highlighted to force the lit look for a reason
// this class does not know.
void TWinXPStyleButton::PaintButton(QPainter &p, const QRect &r, bool highlighted)
{
    const TCustomActionBarColorMap &map = ColorMap();
    // The cast relies on the bar's map being a TWinXPColorMap, which is what this style's
    // CreateColorMap makes. BtnSelectedFont exists only in that class.
    auto &xp = static_cast<const TWinXPColorMap &>(map);
    const bool enabled = FItem->Enabled();
    // A disabled button is not lit by any of these states.
    const bool lit = enabled && (highlighted || FHot || FSelected || FPressed || FItem->Checked());
    p.fillRect(r, Colour(map.Color));
    if (lit) {
        p.fillRect(r, Colour(map.SelectedColor));
        WinXPActnCtrls::Frame(p, r, Colour(map.BtnFrameColor));
    }
    const int index = ActionImageIndex(FItem->Action);
    TCustomImageList *images = WinXPActnCtrls::ImagesOf(FBar);
    if (index >= 0 && images) {
        QImage image = images->Image(index);
        if (images->Width() != 16)
            image = image.copy(enabled ? 0 : 16, 0, 16, image.height());
        // Centres the piece: a 16 by 16 image in a 23 by 22 area is drawn 3 pixels from the left
        // and the top.
        p.drawImage(r.left() + (r.width() - image.width()) / 2, r.top() + (r.height() - image.height()) / 2, image);
        return;
    }
    p.setPen(Colour(!enabled ? map.DisabledFontColor : lit ? xp.BtnSelectedFont : map.FontColor));
    p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, FItem->Text());
}

void TWinXPStyleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintButton(p, rect(), false);
}

// --- drop-down button ----------------------------------------------------

TWinXPStyleDropDownBtn::TWinXPStyleDropDownBtn(TCustomActionBar *bar, TActionClientItem *item)
    : TWinXPStyleButton(bar, item)
{
}

// Defined here, where TWinXPStylePopupMenu is a complete type, since unique_ptr must know the full
// type to delete the popup. The button's class sees only a forward declaration.
TWinXPStyleDropDownBtn::~TWinXPStyleDropDownBtn() = default;

QSize TWinXPStyleDropDownBtn::CalcSize() const
{
    const QSize s = TWinXPStyleButton::CalcSize();
    return QSize(s.width() + ArrowWidth, s.height());
}

// Asks the window itself and keeps no flag, because a Qt::Popup window can also close by itself,
// for instance on a click outside it.
bool TWinXPStyleDropDownBtn::DroppedDown() const
{
    return FPopup && FPopup->isVisible();
}

void TWinXPStyleDropDownBtn::DropDown()
{
    // Each opening makes a new popup, so it shows the item's present children and starts
    // unexpanded. The previous popup is deleted here, which makes earlier results of Popup()
    // invalid.
    FPopup = std::make_unique<TWinXPStylePopupMenu>(FBar->ActionManager(), FItem);
    FPopup->move(mapToGlobal(QPoint(0, height())));
    FPopup->show();
    update();
}

void TWinXPStyleDropDownBtn::CloseUp()
{
    // Hides the popup but does not delete it; the object stays until the next DropDown or the end
    // of the button.
    if (FPopup)
        FPopup->hide();
    update();
}

void TWinXPStyleDropDownBtn::mousePressEvent(QMouseEvent *e)
{
    // Only the last ArrowWidth pixels open the menu: with a width of 32 that is x from 23 on. Such
    // a press is not passed to the base class, so it does not count as a press of the button; in
    // design mode all presses go there.
    if (e->button() == Qt::LeftButton && e->position().x() >= width() - ArrowWidth && !FBar->DesignMode()) {
        if (DroppedDown())
            CloseUp();
        else
            DropDown();
        return;
    }
    TWinXPStyleButton::mousePressEvent(e);
}

void TWinXPStyleDropDownBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Highlighted also while its menu is down.
    const bool lit = DroppedDown();
    const QRect button(0, 0, width() - ArrowWidth, height());
    const QRect arrow(width() - ArrowWidth, 0, ArrowWidth, height());
    PaintButton(p, button, lit);
    const TCustomActionBarColorMap &map = ColorMap();
    // Being pressed or checked lights the button part through PaintButton, but not the arrow.
    const bool highlighted = FItem->Enabled() && (lit || FHot || FSelected);
    p.fillRect(arrow, Colour(highlighted ? map.SelectedColor : map.Color));
    if (highlighted) {
        // The outer frame joins both parts and the second one sets the arrow apart. Both come
        // after the fills, which would otherwise cover them.
        WinXPActnCtrls::Frame(p, rect(), Colour(map.BtnFrameColor));
        WinXPActnCtrls::Frame(p, arrow, Colour(map.BtnFrameColor));
    }
    p.setPen(Colour(FItem->Enabled() ? map.FontColor : map.DisabledFontColor));
    const int cx = arrow.center().x(), cy = arrow.center().y();
    // Three lines of 5, 3 and 1 pixels, each one row lower, form a triangle that points down.
    for (int i = 0; i < 3; ++i)
        p.drawLine(cx - 2 + i, cy - 1 + i, cx + 2 - i, cy - 1 + i);
}

// --- expand button -------------------------------------------------------

TWinXPStyleExpandBtn::TWinXPStyleExpandBtn(TCustomActionBar *bar, TActionClientItem *item)
    : TCustomActionControl(bar, item)
{
}

void TWinXPStyleExpandBtn::SetFlat(bool value)
{
    FFlat = value;
    update();
}

// OnExpand leads to the popup's Build, which discards this very button, so nothing here may touch
// the object after the call.
void TWinXPStyleExpandBtn::Click()
{
    if (OnExpand)
        OnExpand();
}

void TWinXPStyleExpandBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TCustomActionBarColorMap &map = ColorMap();
    p.fillRect(rect(), Colour(map.MenuColor));
    // At 40 by 12 the highlight is a bar 36 wide and 4 high at (2, 5). A button that is not flat
    // shows it at all times.
    if (FPressed || FHot || FSelected || !FFlat)
        p.fillRect(rect().translated(0, 1).adjusted(2, 4, -2, -4), Colour(map.SelectedColor));
    p.setPen(Colour(map.FontColor));
    const int cx = width() / 2, cy = height() / 2 - 2;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
            p.drawLine(cx - 2 + i, cy + 3 * k + i, cx + 2 - i, cy + 3 * k + i);
}

// --- popup ---------------------------------------------------------------

TWinXPStylePopupMenu::TWinXPStylePopupMenu(TActionManager *manager, TActionClientItem *parentItem, QWidget *parent)
    : TCustomActionBar(TActionBarKind::PopupMenu, manager, parent), FParentItem(parentItem)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Build reads FParentItem, FExpand and FExpanded, which are all initialised before the
    // constructor body runs.
    Build();
}

// Refills the popup from the parent item and runs again on Expand. The entries are copies with
// just action, caption and the unused mark; FParentItem is read again on each run, so it must
// outlive the popup's rebuilds.
void TWinXPStylePopupMenu::Build()
{
    Items().Items.clear();
    bool hidden = false;
    for (auto &child : FParentItem->Items) {
        if (child->Unused && !FExpanded) {
            hidden = true;
            continue;
        }
        TActionClientItem *copy = Items().Add(child->Action);
        copy->Caption = child->Caption;
        copy->Unused = child->Unused;
    }
    RecreateControls();
    if (FExpand) { // may be the caller: let it finish first
        // deleteLater waits for the event loop, so the old button has to be hidden now. Clearing
        // the pointer makes ExpandButton() give null once nothing is left out.
        FExpand->hide();
        FExpand->deleteLater();
        FExpand = nullptr;
    }
    if (hidden) {
        FExpand = new TWinXPStyleExpandBtn(this, &FExpandItem);
        FExpand->OnExpand = [this] { Expand(); };
        // Added after RecreateControls, at the foot of the popup, and overlapping its last row by
        // one pixel. The popup then grows by the button's height: from 63 to 75 pixels for a
        // 12-pixel button placed at y = 62.
        FExpand->setGeometry(1, height() - 1, width() - 2, FExpand->CalcSize().height());
        resize(width(), height() + FExpand->height());
        FExpand->show();
    }
}

// Goes one way only: nothing in this class sets FExpanded back, so the popup stays full for the
// rest of its life.
void TWinXPStylePopupMenu::Expand()
{
    FExpanded = true;
    Build();
}
