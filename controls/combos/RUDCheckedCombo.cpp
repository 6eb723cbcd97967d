/*
 * Keeps tick states, their count and a summary text in step, behind a box that opens and closes
 * its own list. The tick states live in the popup's items, which exist while the list is hidden,
 * so they can be read and set at any time. A click, Space or SetChecked changes an item's state
 * and FCheckedCount together, and UpdateSummary then rebuilds the text and calls the handlers.
 * DropDown sizes, places and shows the list and puts an event filter on the application; HidePopup
 * undoes both. Keys reach the list through the box's keyPressEvent, because the focus stays there.
 */
#include "controls/combos/RUDCheckedCombo.h"

#include "controls/themes/UnitClassicDraw.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "controls/themes/UnitThemeServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

namespace RUDCheckedCombo {

constexpr int ButtonWidth = 17;
// A longer list is split into columns, and no column is planned with more rows than this.
constexpr int MaxRows = 20;
constexpr int MaxColumns = 3;
constexpr int BorderWidth = 1;  // system border width and height
constexpr int BorderHeight = 1;

int TextHeight(const QFont &f)
{
    return QFontMetrics(f).height();
}

} // namespace RUDCheckedCombo

// --- button --------------------------------------------------------------

TAEGComboButton::TAEGComboButton(TAEGCheckedCombo *combo, QWidget *parent) : QWidget(parent), FCombo(combo)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TAEGComboButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (ThemeServices().ThemesEnabled()) {
        TThemedState state = TThemedState::Normal;
        // Disabled wins over pressed and pressed over hot, as several of these can hold at once.
        if (!isEnabled())
            state = TThemedState::Disabled;
        else if (FPressed)
            state = TThemedState::Pressed;
        else if (FHot)
            state = TThemedState::Hot;
        ThemeServices().DrawElement(p, {TThemedPart::ComboDropDown, state}, rect(), this);
        return;
    }
    const QRect inner = DrawButtonFace(p, rect(), FPressed);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(0, 0, 7, 7);
    arrow.rect.moveCenter(inner.center() + (FPressed ? QPoint(1, 1) : QPoint(0, 0)));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TAEGComboButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // Opening needs the focus in the box, since its keyPressEvent drives the list and its
    // focusOutEvent closes it. While the list is open this step is skipped, and the press goes on
    // to close it.
    if (!FCombo->DroppedDown()) {
        FCombo->setFocus(Qt::MouseFocusReason);
        if (!FCombo->hasFocus())
            return; // the box could not take the focus
    }
    FPressed = true;
    update();
    FCombo->ButtonClicked();
}

void TAEGComboButton::mouseReleaseEvent(QMouseEvent *)
{
    if (FPressed) {
        FPressed = false;
        update();
    }
}

void TAEGComboButton::enterEvent(QEnterEvent *)
{
    FHot = true;
    update();
}

void TAEGComboButton::leaveEvent(QEvent *)
{
    FHot = false;
    update();
}

// --- popup ---------------------------------------------------------------

TAEGPopupGrid::TAEGPopupGrid(TAEGCheckedCombo *combo)
    : QListWidget(combo), FCombo(combo)
{
    // A tool-tip window is never activated, so the box keeps the focus.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    hide();
}

bool TAEGPopupGrid::Checked(int index) const
{
    const QListWidgetItem *it = item(index);
    return it && it->checkState() == Qt::Checked;
}

int TAEGPopupGrid::CheckBoxWidth() const
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = QRect(0, 0, 200, 20);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
    // right() is the last pixel inside the indicator, so 2 adds the edge and one spare pixel. An
    // indicator 13 wide starting at 3 ends at 15 and gives 17, so distances 0 to 16 count as a
    // hit.
    return check.right() + 2;
}

void TAEGPopupGrid::ClickAt(const QPoint &pos, bool shift)
{
    QListWidgetItem *clicked = itemAt(pos);
    if (!clicked)
        return;
    const int index = row(clicked);
    // A click outside the check box makes the row current too, but ends below without a tick or a
    // new anchor. For a click on the box, UpdateSummary later stores the current row as the
    // anchor, so it must be set by then.
    setCurrentRow(index); // the list selects on mouse down
    const QRect r = visualItemRect(clicked);
    const int fromEdge = isRightToLeft() ? r.right() - pos.x() : pos.x() - r.left();
    if (fromEdge >= CheckBoxWidth())
        return;
    if (shift) {
        // The range runs from the anchor to the clicked item, the anchor
        // ticked and the clicked item left to the toggle below, whichever
        // side of the anchor it lies on.
        const int anchor = FAnchor < 0 ? 0 : FAnchor;
        const int lo = qMin(anchor, index), hi = qMax(anchor, index);
        for (int i = lo; i <= hi; ++i) {
            if (i == index || Checked(i))
                continue;
            item(i)->setCheckState(Qt::Checked);
            ++FCombo->FCheckedCount;
        }
        // Unticking first makes the toggle below tick the item again, so a Shift-click leaves it
        // ticked whatever it was before. The count drops by one here and ClickCheck adds it back.
        if (Checked(index)) {
            clicked->setCheckState(Qt::Unchecked);
            --FCombo->FCheckedCount;
        }
    }
    clicked->setCheckState(Checked(index) ? Qt::Unchecked : Qt::Checked);
    FCombo->ClickCheck(index);
}

void TAEGPopupGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        ClickAt(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
}

void TAEGPopupGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt delivers the second press of a quick pair as a double-click; passing it on makes two fast
    // clicks toggle twice.
    mousePressEvent(e);
}

// Kept empty because the base class hands the release to the item delegate, which toggles a
// user-checkable item itself. That would reverse the toggle made on the press and leave
// FCheckedCount wrong.
void TAEGPopupGrid::mouseReleaseEvent(QMouseEvent *)
{
}

// Swallowed as well, so dragging over the list leaves the current row where the press put it.
void TAEGPopupGrid::mouseMoveEvent(QMouseEvent *)
{
}

// --- combo ---------------------------------------------------------------

TAEGCheckedCombo::TAEGCheckedCombo(QWidget *parent)
    : QWidget(parent), FHolder(new QWidget(this)), FButton(new TAEGComboButton(this, FHolder)),
      FPopup(new TAEGPopupGrid(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    FHolder->setFocusPolicy(Qt::NoFocus);
    FText = LoadResString(SCheckedNone);
    // Must come before MinHeight, which adds the margin. With both fonts 16 high the margin is 16
    // / 4 = 4 and the minimum 4 + 16 + 4 + 1 = 25, so the resize to 21 below ends at 25.
    UpdateTextMargin();
    setMinimumHeight(MinHeight());
    resize(121, 21);
    LayoutButton();
}

TAEGCheckedCombo::~TAEGCheckedCombo()
{
    // The combo can be destroyed while its list is open, when the filter is still installed.
    qApp->removeEventFilter(this);
}

void TAEGCheckedCombo::SetItems(const QStringList &value)
{
    FItems = value;
    if (FSorted)
        FItems.sort(Qt::CaseInsensitive);
    ReloadPopup();
}

// The list widget's own sorting stays off: FItems is sorted and the rows are rebuilt from it,
// which clears the ticks. Switching sorting off keeps the present order, as the earlier one is not
// stored.
void TAEGCheckedCombo::SetSorted(bool value)
{
    if (FSorted == value)
        return;
    FSorted = value;
    FPopup->setSortingEnabled(false);
    if (value) {
        FItems.sort(Qt::CaseInsensitive);
        ReloadPopup();
    }
}

void TAEGCheckedCombo::ReloadPopup()
{
    FPopup->clear();
    for (const QString &s : FItems) {
        auto *it = new QListWidgetItem(s, FPopup);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    FCheckedCount = 0;
    UpdateSummary();
}

bool TAEGCheckedCombo::GetChecked(int index) const
{
    return index >= 0 && index < FPopup->count() && FPopup->Checked(index);
}

// An index out of range, or a state the item already has, changes nothing and calls no handler.
// Without the second test the count would drift from the real number of ticks.
void TAEGCheckedCombo::SetChecked(int index, bool value)
{
    if (index < 0 || index >= FPopup->count() || FPopup->Checked(index) == value)
        return;
    FCheckedCount += value ? 1 : -1;
    FPopup->item(index)->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    UpdateSummary();
}

// Expects the item to be toggled already: it reads the new state to choose +1 or -1, so calling it
// before the toggle would move the count the wrong way.
void TAEGCheckedCombo::ClickCheck(int index)
{
    FCheckedCount += FPopup->Checked(index) ? 1 : -1;
    UpdateSummary();
}

void TAEGCheckedCombo::ToggleSelected()
{
    const int index = FPopup->currentRow();
    if (index < 0)
        return;
    FPopup->item(index)->setCheckState(FPopup->Checked(index) ? Qt::Unchecked : Qt::Checked);
    ClickCheck(index);
}

void TAEGCheckedCombo::UpdateSummary()
{
    QString text;
    const int count = FPopup->count();
    // The order of the tests matters. Zero comes first, so an empty list reads as none rather than
    // all; one comes before all, so a list whose single item is ticked shows that item's caption.
    if (FCheckedCount == 0) {
        text = LoadResString(SCheckedNone);
    } else if (FCheckedCount == 1) {
        for (int i = 0; i < count; ++i)
            if (FPopup->Checked(i)) {
                text = FPopup->item(i)->text();
                break;
            }
        LocateRecord(text);
    } else if (FCheckedCount == count) {
        text = LoadResString(SCheckedAll);
    } else {
        text = LoadResString(SCheckedMultiple);
    }
    // The handler gets the text by reference and may replace it, so the comparison with FText has
    // to follow. The record search above has already used the item's own caption.
    if (OnSelectedText)
        OnSelectedText(this, text);
    if (text != FText) {
        FText = text;
        update();
    }
    // Called even if the text stays the same, as when a third of five items is ticked and the
    // summary remains the one for several.
    if (OnChange)
        OnChange(this);
    FPopup->SetRangeAnchor(FPopup->currentRow());
}

void TAEGCheckedCombo::SetDataSource(TComboDataSet *value)
{
    if (value)
        FDataSource = value;
}

void TAEGCheckedCombo::LocateRecord(const QString &caption)
{
    // FLocating stops a nested search when moving the record leads back here, for example through
    // a handler that sets a tick. If no record matches, the data set stays where it is.
    if (FLocating || FDataField.isEmpty() || !FDataSource || !FDataSource->Active())
        return;
    FLocating = true;
    FDataSource->DisableControls();
    for (int r = 0; r < FDataSource->RecordCount(); ++r)
        if (FDataSource->FieldText(r, FDataField) == caption) {
            FDataSource->SetRecNo(r);
            break;
        }
    FDataSource->EnableControls();
    FLocating = false;
}

bool TAEGCheckedCombo::DroppedDown() const
{
    return FPopup->isVisible();
}

void TAEGCheckedCombo::DropDown()
{
    using namespace RUDCheckedCombo;
    if (DroppedDown())
        return;
    const int count = FPopup->count();
    FRows = count;
    FColumns = 0;
    // Up to 20 items stay in one column, with FColumns left at 0. 21 items give 21 / 20 + 1 = 2
    // columns and int(10.5 + 0.5) = 11 rows; 45 give 3 columns of 15. For 100 items the 33 rows
    // are cut to 20 below, and the rest is reached by scrolling.
    if (count > MaxRows)
        FColumns = qMin(count / MaxRows + 1, MaxColumns);
    if (FColumns >= 2)
        FRows = int(double(count) / FColumns + 0.5);
    FRows = qBound(1, FRows, MaxRows);

    FPopup->setFont(font());
    const QFontMetrics fm(FPopup->font());
    int widest = 0;
    for (const QString &s : FItems)
        widest = qMax(widest, fm.horizontalAdvance(s));
    const int itemHeight = qMax(count > 0 ? FPopup->sizeHintForRow(0) : 0, fm.height());
    const int columns = qMax(1, FColumns);
    // These locals hide QWidget's width() and height(), hence the this-> calls. A box 121 wide
    // with three columns asks for 363, so each grid cell becomes 363 / 3 - 2 = 119, provided the
    // widest caption plus 32 is no larger.
    const int width = qMax(widest + 32, this->width() * columns);
    const int height = itemHeight * FRows + (FColumns >= 2 ? 18 : 4);
    if (FColumns >= 2) {
        FPopup->setFlow(QListView::TopToBottom);
        FPopup->setWrapping(true);
        FPopup->setGridSize(QSize(width / columns - 2, itemHeight));
        // Qt starts a new column when an item would touch the bottom edge;
        // one hidden pixel below lets exactly `rows` items fit.
        FPopup->SetBottomMargin(-1);
        FPopup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        FPopup->setFlow(QListView::TopToBottom);
        FPopup->setWrapping(false);
        FPopup->setGridSize(QSize());
        FPopup->SetBottomMargin(0);
        FPopup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    FPopup->setVerticalScrollBarPolicy(count == FRows ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);

    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The list starts 2 pixels left of the box and 2 below it: a box at y 100 and 25 high puts it
    // at 127. If it would run past the screen's bottom it goes above the box, unless that makes
    // its top negative. QRect's bottom() is the last row inside, hence the + 1 in the test.
    QPoint pos(origin.x() - 2 * BorderWidth, origin.y() - BorderHeight + this->height() + 3 * BorderHeight);
    const QRect screen = TGridHooks::GetScreenRect(this);
    if (pos.y() + height > screen.bottom() + 1) {
        const int above = origin.y() - height - 1;
        if (above >= 0)
            pos.setY(above);
    }
    FPopup->setGeometry(QRect(pos, QSize(width, height)));
    FPopup->show();
    FPopup->raise();
    // The item rectangles read below are valid only once the layout is done at the final size.
    FPopup->doItemsLayout();
    FItemsPerColumn = FRows;
    if (FColumns >= 2 && count > 0) {
        const int firstTop = FPopup->visualItemRect(FPopup->item(0)).top();
        // The first later item no lower than item 0 opens the second column, so its index is the
        // real column length. If 15 items fit, item 15 is back at the top and the result is 15.
        // Left and Right move by this number.
        for (int i = qMax(0, FRows - 1); i < count; ++i)
            if (FPopup->visualItemRect(FPopup->item(i)).top() <= firstTop) {
                FItemsPerColumn = i;
                break;
            }
    }
    qApp->installEventFilter(this);
    update();
}

void TAEGCheckedCombo::CloseUp()
{
    HidePopup(true);
}

void TAEGCheckedCombo::HidePopup(bool focus)
{
    // The focus argument tells whether the box takes the focus back. CloseUp asks for it; a press
    // elsewhere, a lost focus or disabling does not, so the focus is not pulled away from its new
    // place.
    qApp->removeEventFilter(this);
    if (!DroppedDown())
        return;
    FPopup->hide();
    if (focus)
        setFocus(Qt::OtherFocusReason);
    update();
}

void TAEGCheckedCombo::ButtonClicked()
{
    if (DroppedDown())
        CloseUp();
    else
        DropDown();
}

bool TAEGCheckedCombo::IsOwnWidget(QObject *o) const
{
    for (; o; o = o->parent())
        if (o == this || o == FPopup)
            return true;
    return false;
}

// Presses on the box, its button or the list are let through; otherwise the list would close here
// and the press handler would open it again. Returning false lets the outside press still reach
// its target.
bool TAEGCheckedCombo::eventFilter(QObject *watched, QEvent *e)
{
    // A press anywhere else ends the drop-down, as a mouse-mode cancel does.
    if (e->type() == QEvent::MouseButtonPress && DroppedDown() && watched->isWidgetType() &&
        !IsOwnWidget(watched))
        HidePopup(false);
    return false;
}

int TAEGCheckedCombo::MinHeight() const
{
    return 4 * RUDCheckedCombo::BorderHeight + RUDCheckedCombo::TextHeight(font()) + FTextMargin + 1;
}

void TAEGCheckedCombo::UpdateTextMargin()
{
    const int system = RUDCheckedCombo::TextHeight(QApplication::font());
    FTextMargin = qMin(system, RUDCheckedCombo::TextHeight(font())) / 4;
}

void TAEGCheckedCombo::resizeEvent(QResizeEvent *)
{
    LayoutButton();
}

void TAEGCheckedCombo::LayoutButton()
{
    FHolder->setGeometry(width() - RUDCheckedCombo::ButtonWidth, 0, RUDCheckedCombo::ButtonWidth, height());
    FButton->setGeometry(0, 0, RUDCheckedCombo::ButtonWidth, height());
}

void TAEGCheckedCombo::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        UpdateTextMargin();
        setMinimumHeight(MinHeight()); // a smaller height is raised to it
    } else if (e->type() == QEvent::EnabledChange) {
        // Qt leaves a child that was disabled explicitly disabled when its parent is enabled
        // again, so the button is set in both directions.
        FButton->setEnabled(isEnabled());
        if (!isEnabled())
            HidePopup(false);
        update();
    }
    QWidget::changeEvent(e);
}

void TAEGCheckedCombo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor colour = ColorToRGB(isEnabled() ? clWindow : clBtnFace, palette());
    const QColor textColour = ColorToRGB(isEnabled() ? clWindowText : clGrayText, palette());
    p.fillRect(rect(), colour);
    // In a box 121 wide the holder starts at 104, so the area covers x 1 to 102, with one pixel
    // free on each side. The highlight is used only while the list is closed.
    QRect area(1, 0, FHolder->x() - 2, height());
    const bool focusLook = hasFocus() && !DroppedDown();
    QColor back = colour, fore = textColour;
    if (focusLook) {
        area.adjust(0, 1, 0, -1);
        back = ColorToRGB(clHighlight, palette());
        fore = ColorToRGB(clHighlightText, palette());
    }
    p.fillRect(area, back);
    p.setClipRect(area);
    p.setPen(fore);
    p.setFont(font());
    const int y = qMax(0, FTextMargin - 1);
    // drawText takes the baseline, so the ascent is added to the top of the text.
    p.drawText(area.left() + FTextMargin - 1, area.top() + y + QFontMetrics(font()).ascent(), FText);
    p.setClipping(false);
    if (focusLook)
        DrawFocusRect(p, area);
}

void TAEGCheckedCombo::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const int count = FPopup->count();
    // On a closed list Up and Down only open it. The other movement keys go on and move the
    // current row even while it is hidden.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !DroppedDown()) {
        DropDown();
        return;
    }
    const bool move = key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up ||
                      key == Qt::Key_Right || key == Qt::Key_Down;
    if (move && count > 0) {
        int index = FPopup->currentRow();
        switch (key) {
        case Qt::Key_End:
            index = count - 1;
            break;
        case Qt::Key_Home:
            index = 0;
            break;
        // With no current row (-1), Up and Down both land on row 0.
        case Qt::Key_Up:
            index = qMax(0, index - 1);
            break;
        case Qt::Key_Down:
            index = qMin(count - 1, index + 1);
            break;
        // FColumns is 0 for a single column, where Left and Right do nothing. With 15 items per
        // column, Right goes from row 4 to 19, or to the last item if there are fewer.
        case Qt::Key_Left:
            if (FColumns > 0)
                index = qMax(0, index - FItemsPerColumn);
            break;
        case Qt::Key_Right:
            if (FColumns > 0)
                index = qMin(count - 1, index + FItemsPerColumn);
            break;
        }
        FPopup->setCurrentRow(index);
        return;
    }
    if (move)
        return;
    // Escape and Space are taken only while the list is open; otherwise they go on to OnKeyDown
    // and the base class.
    if (key == Qt::Key_Escape && DroppedDown()) {
        CloseUp();
        return;
    }
    if (key == Qt::Key_Space && DroppedDown()) {
        ToggleSelected();
        return;
    }
    int k = key;
    if (OnKeyDown)
        OnKeyDown(this, k, e->modifiers());
    QWidget::keyPressEvent(e);
}

void TAEGCheckedCombo::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (DroppedDown())
            CloseUp();
        else
            DropDown();
        if (OnMouseDown)
            OnMouseDown(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
    }
}

void TAEGCheckedCombo::mouseDoubleClickEvent(QMouseEvent *e)
{
    mousePressEvent(e);
}

void TAEGCheckedCombo::mouseReleaseEvent(QMouseEvent *)
{
    if (OnClick)
        OnClick(this);
}

void TAEGCheckedCombo::focusInEvent(QFocusEvent *)
{
    update();
}

void TAEGCheckedCombo::focusOutEvent(QFocusEvent *)
{
    HidePopup(false); // the focus went elsewhere: leave it there
    update();
}
