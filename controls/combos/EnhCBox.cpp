/*
 * Draws a flat combo box by hand and leaves the list, selection and keyboard to QComboBox. Mouse,
 * focus and enabled events update a few flags and ask for a repaint; paintEvent then takes its
 * look from ActiveLook, DrawColour and FPressed. FPressed spans several handlers: a mouse press
 * sets it, and either the release or hidePopup clears it, depending on whether the list is open.
 * When Flat is off, painting goes to the base class.
 */
#include "controls/combos/EnhCBox.h"

#include "controls/themes/UnitClassicDraw.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TCustomEnhComboBox::TCustomEnhComboBox(QWidget *parent)
    : QComboBox(parent), FButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1)
{
    // Without tracking, moves would arrive only while a mouse button is held, and mouseMoveEvent
    // could not refresh the hint.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void TCustomEnhComboBox::SetFlat(bool value)
{
    if (FFlat == value)
        return;
    FFlat = value;
    FCtl3D = !value;
    update();
}

void TCustomEnhComboBox::SetColor(TColor value)
{
    FColor = value;
    // Choosing a colour ends the use of the parent's, so a later SetParentColor(true) is needed to
    // get that back.
    FParentColor = false;
    update();
}

void TCustomEnhComboBox::SetParentColor(bool value)
{
    FParentColor = value;
    update();
}

QColor TCustomEnhComboBox::DrawColour() const
{
    if (FParentColor && parentWidget())
        return parentWidget()->palette().color(QPalette::Window);
    return ColorToRGB(FColor, palette());
}

int TCustomEnhComboBox::DropDownWidth() const
{
    // The list is never narrower than the box: a stored 0 gives the box's own width, and 145 on a
    // box 200 wide gives 200.
    return qMax(FDropDownWidth, width());
}

void TCustomEnhComboBox::SetDropDownWidth(int value)
{
    if (value == FDropDownWidth)
        return;
    // Closing the list lets the new width apply at the next opening. It goes through this class's
    // hidePopup, so it also clears FPressed and runs OnCloseUp.
    hidePopup();
    FDropDownWidth = value;
}

void TCustomEnhComboBox::SetHorizontalExtent(int value)
{
    if (value == FHorizontalExtent)
        return;
    hidePopup();
    FHorizontalExtent = value;
}

QSize TCustomEnhComboBox::ItemExtent(int index) const
{
    // Covers the index -1 that a box without a current item has.
    if (index < 0 || index >= count())
        return QSize(0, 0);
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(itemText(index)), fm.height());
}

void TCustomEnhComboBox::SetDragAutomatic(bool value)
{
    FDragAutomatic = value;
    update();
}

void TCustomEnhComboBox::SetDesigning(bool value)
{
    FDesigning = value;
    update();
}

bool TCustomEnhComboBox::ActiveLook() const
{
    // The order sets the priority: design mode looks at the enabled state alone, dragging beats
    // AlwaysActive, and AlwaysActive holds even when the application is in the background.
    if (FDesigning)
        return isEnabled();
    if (FDragAutomatic)
        return false;
    if (AlwaysActive)
        return true;
    return (FHot || hasFocus()) && QApplication::applicationState() == Qt::ApplicationActive;
}

void TCustomEnhComboBox::showPopup()
{
    if (AutoDropDownWidth || AutoHorizontalExtent) {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = qMax(widest, ItemExtent(i).width());
        if (AutoDropDownWidth) {
            int w = widest + 8;
            // Room for the scroll bar is added when the items don't all fit. With a widest text of
            // 120, a bar of 17 and more items than can show, the width is 120 + 8 + 17 = 145.
            if (count() > maxVisibleItems())
                w += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            SetDropDownWidth(w);
        }
        if (AutoHorizontalExtent)
            SetHorizontalExtent(widest + 8);
    }
    // Must precede the base call, which sizes the list as it opens. Setting it at every opening
    // also picks up a changed box width.
    view()->setMinimumWidth(DropDownWidth());
    QComboBox::showPopup();
}

void TCustomEnhComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (FPressed) {
        FPressed = false;
        update();
    }
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomEnhComboBox::paintEvent(QPaintEvent *e)
{
    if (!FFlat) {
        QComboBox::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QColor box = DrawColour();
    const QColor face = ColorToRGB(clBtnFace, palette());
    const QColor window = ColorToRGB(clWindow, palette());
    const QRect all = rect();
    p.fillRect(all, box);
    // Content: the current item inside the frame, left of the button.
    QRect client = all.adjusted(2, 2, -(FButtonWidth + 1), -2);
    if (FDragAutomatic)
        client.adjust(0, 1, 0, 0);
    p.save();
    p.setClipRect(client);
    p.setPen(isEnabled() ? ColorToRGB(clWindowText, palette()) : ColorToRGB(clGrayText, palette()));
    p.drawText(client.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, currentText());
    p.restore();

    const bool active = ActiveLook();
    // Outer frame.
    if (active) {
        // DrawEdge hands back the rectangle inside the edge, so the next two frames nest within
        // it. The plain look uses three nested rings as well, which keeps the content in place
        // when the look changes.
        QRect r = DrawEdge(p, all, BDR_SUNKENOUTER);
        FrameRect(p, r, face);
        FrameRect(p, r.adjusted(1, 1, -1, -1), window);
    } else if (!FDragAutomatic) {
        FrameRect(p, all, face);
        FrameRect(p, all.adjusted(1, 1, -1, -1), face);
        FrameRect(p, all.adjusted(2, 2, -2, -2), window);
    }
    // Button.
    QRect button(all.width() - FButtonWidth - 2, 2, FButtonWidth, all.height() - 4);
    // In a box 100 wide with a button of 18 the button covers columns 80 to 97, leaving two for
    // the frame. When active, column 80 takes the box colour, 81 the face colour, and the raised
    // or sunken edge starts at 82.
    if (active) {
        p.setPen(box);
        p.drawLine(button.left(), button.top(), button.left(), button.bottom());
        p.setPen(face);
        p.drawLine(button.left() + 1, button.top(), button.left() + 1, button.bottom());
        DrawEdge(p, button.adjusted(2, 0, 0, 0), FPressed ? EDGE_SUNKEN : EDGE_RAISED, true);
    } else {
        // Shrinking by one keeps the button inside the third ring of the plain frame. The strip in
        // the box colour then parts it from the text.
        button.adjust(1, 1, -1, -1);
        p.fillRect(QRect(button.left() - 2, button.top(), 3, button.height()), box);
        p.fillRect(button.adjusted(1, 0, 0, 0), face);
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(0, 0, 7, 7);
    // The arrow moves one pixel down and right with a pressed button, and the clip below keeps it
    // inside the button.
    arrow.rect.moveCenter(button.center() + QPoint(1, 0) + (FPressed ? QPoint(1, 1) : QPoint()));
    p.setClipRect(button);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TCustomEnhComboBox::enterEvent(QEnterEvent *e)
{
    FHot = true;
    UpdateHint();
    update();
    QComboBox::enterEvent(e);
}

void TCustomEnhComboBox::leaveEvent(QEvent *e)
{
    FHot = false;
    update();
    QComboBox::leaveEvent(e);
}

void TCustomEnhComboBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && FFlat) {
        // Set before the base class handles the press, since that is where the list opens.
        FPressed = true;
        update();
    }
    QComboBox::mousePressEvent(e);
}

void TCustomEnhComboBox::mouseReleaseEvent(QMouseEvent *e)
{
    // While the list is open the button stays pressed after the release; hidePopup clears the flag
    // later.
    if (FPressed && !view()->isVisible()) {
        FPressed = false;
        update();
    }
    QComboBox::mouseReleaseEvent(e);
}

void TCustomEnhComboBox::mouseMoveEvent(QMouseEvent *e)
{
    UpdateHint();
    QComboBox::mouseMoveEvent(e);
}

void TCustomEnhComboBox::UpdateHint()
{
    if (!ShowLongItemsAsHint)
        return;
    const int index = currentIndex();
    // The hint appears when the text is wider than the room beside the button: at width 100 with a
    // button of 18 that is 82, so a text of 90 gets one. Otherwise the tool tip is emptied,
    // replacing one set from outside.
    if (index >= 0 && ItemExtent(index).width() > width() - FButtonWidth)
        setToolTip(itemText(index));
    else
        setToolTip(QString());
}

void TCustomEnhComboBox::focusInEvent(QFocusEvent *e)
{
    update();
    QComboBox::focusInEvent(e);
}

void TCustomEnhComboBox::focusOutEvent(QFocusEvent *e)
{
    // The lit look ends with the focus even if the mouse is still over the box; the next enter
    // event brings it back.
    FHot = false;
    update();
    QComboBox::focusOutEvent(e);
}

void TCustomEnhComboBox::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange && FFlat) {
        // Disabling stores both colour settings and enabling puts them back, so a colour set in
        // between doesn't last.
        if (!isEnabled()) {
            FSavedColor = FColor;
            FSavedParentColor = FParentColor;
            FParentColor = true; // a disabled flat box takes its parent's colour
        } else {
            FColor = FSavedColor;
            FParentColor = FSavedParentColor;
        }
        update();
    }
    QComboBox::changeEvent(e);
}
