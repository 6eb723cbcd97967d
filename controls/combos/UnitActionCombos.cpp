/*
 * Puts a list action's entries into a combo on an action bar and keeps the selection of both in
 * step. LoadItems copies captions and colours out of the action; a user's choice goes back through
 * the activated handler, and a change of the action comes in through ActionChanged. The control
 * around the combo lays it out beside an optional caption and paints its entries through the item
 * delegate. An entry's row is also its index in the colour list, so both must be filled and
 * cleared together.
 */
#include "controls/combos/UnitActionCombos.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Items drawn by the control: two pixels in, in the item's colour.
class TComboDSItemDelegate : public QStyledItemDelegate
{
public:
    // The control is the delegate's parent and so deletes it; QComboBox does not take ownership of
    // a delegate.
    explicit TComboDSItemDelegate(TCustomComboControlDS *control) : QStyledItemDelegate(control), FControl(control) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        FControl->DrawItem(*p, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), FControl->ComboItemHeight());
    }

private:
    TCustomComboControlDS *FControl;
};

// --- link ----------------------------------------------------------------

TComboBoxDSActionLink::TComboBoxDSActionLink(TCustomComboBoxDS *client, TCustomListAction *action)
    : FClient(client), FAction(action)
{
}

void TComboBoxDSActionLink::LoadItems()
{
    // Both lists are emptied even when the action is gone, which the QPointer shows as null.
    FClient->clear();
    FClient->Colors().Clear();
    if (!FAction)
        return;
    for (const TListActionItem &item : FAction->Items) {
        FClient->Colors().Add(TColor(item.Data));
        FClient->addItem(item.Caption);
    }
}

// --- combo ---------------------------------------------------------------

TCustomComboBoxDS::TCustomComboBoxDS(QWidget *parent) : TCustomEnhComboBox(parent)
{
    // The action runs on a change of the selection, not on a click.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // activated comes from a user's choice and not from setCurrentIndex, so ActionChanged does
        // not trigger the action again. The index is stored first, so OnItemSelected and the
        // triggered handlers find the new choice in the action.
        if (TCustomListAction *action = Action()) {
            action->SetItemIndex(index);
            if (action->OnItemSelected)
                action->OnItemSelected(action, index);
            action->trigger();
        }
    });
}

TCustomComboBoxDS::~TCustomComboBoxDS() = default;

void TCustomComboBoxDS::SetAction(TCustomListAction *action)
{
    // The old action must be read before FLink is reset, because Action() goes through the link. A
    // null action only unlinks, and the entries already loaded stay.
    if (TCustomListAction *old = Action())
        disconnect(old, nullptr, this, nullptr);
    FLink.reset();
    if (!action)
        return;
    FLink = std::make_unique<TComboBoxDSActionLink>(this, action);
    // Loaded here without a test, because ActionChanged compares only the number of entries: two
    // actions with five items each would look the same to it.
    FLink->LoadItems();
    FChecking = true; // first look: defaults
    ActionChanged();
    FChecking = false;
    connect(action, &QAction::changed, this, &TCustomComboBoxDS::ActionChanged);
}

void TCustomComboBoxDS::ActionChanged()
{
    TCustomListAction *action = Action();
    if (!action)
        return;
    if (count() != int(action->Items.size()))
        FLink->LoadItems();
    // During the first look the action's index is taken only if the combo already has a current
    // entry; later changes are followed without that condition.
    if (!FChecking || currentIndex() >= 0)
        setCurrentIndex(action->ItemIndex());
}

void TCustomComboBoxDS::SetDragAutomatic(bool value)
{
    TCustomEnhComboBox::SetDragAutomatic(value);
    setEnabled(!value);
}

void TCustomComboBoxDS::keyPressEvent(QKeyEvent *e)
{
    if (DragAutomatic())
        return; // keys are ignored while dragging
    TCustomEnhComboBox::keyPressEvent(e);
}

TCustomActionComboDS::TCustomActionComboDS(TCustomComboControlDS *control, QWidget *parent)
    : TCustomComboBoxDS(parent), FControl(control)
{
}

void TCustomActionComboDS::mousePressEvent(QMouseEvent *e)
{
    TCustomActionBar *bar = FControl->ActionBar();
    if (bar && bar->DesignMode() && e->button() == Qt::LeftButton)
        return; // left to the designer
    // Outside design mode the control's click runs before the combo handles the press. Without a
    // bar only the combo's own handling remains.
    if (bar && !bar->DesignMode())
        FControl->Click();
    TCustomComboBoxDS::mousePressEvent(e);
}

// --- control -------------------------------------------------------------

TCustomComboControlDS::TCustomComboControlDS(TCustomActionBar *bar, TActionClientItem *item)
    : TCustomActionControl(bar, item), FCombo(new TCustomActionComboDS(this, this))
{
    FCombo->setFocusPolicy(Qt::ClickFocus); // no tab stop
    FCombo->setEditable(false);             // a drop-down list
    FCombo->SetFlat(true);
    FCombo->setItemDelegate(new TComboDSItemDelegate(this));
    if (auto *action = qobject_cast<TCustomListAction *>(item->Action.data()))
        FCombo->SetAction(action);
    FCombo->setEnabled(!bar->DesignMode());
    FCombo->SetDesigning(bar->DesignMode());
    resize(CalcSize());
}

// A caption 60 wide gives 195 + 60 = 255. resizeEvent then starts the combo at 65, so 190 is left
// for it.
QSize TCustomComboControlDS::CalcSize() const
{
    int w = ComboWidth;
    if (FShowCaption)
        w += QFontMetrics(font()).horizontalAdvance(FItem->Text());
    return QSize(w, 22);
}

void TCustomComboControlDS::SetShowCaption(bool value)
{
    FShowCaption = value;
    resize(CalcSize().width(), height());
    update();
}

void TCustomComboControlDS::SetDragAutomatic(bool value)
{
    FCombo->SetDragAutomatic(value);
}

int TCustomComboControlDS::ComboFontHeight() const
{
    // pixelSize() is -1 for a font set in points, so the result is a height only once resizeEvent
    // has set the font in pixels.
    return -FCombo->font().pixelSize();
}

void TCustomComboControlDS::resizeEvent(QResizeEvent *)
{
    // The font follows the bar's height: 13 - height, within -16 to -11.
    const int fontHeight = qBound(-16, 13 - height(), -11);
    // A height of 22 gives -9, bounded to -11, so 11 pixels; 26 gives 13, and 29 or more gives 16.
    // The font is set before sizeHint is read, since the combo's height depends on it.
    QFont f = FCombo->font();
    f.setPixelSize(-fontHeight);
    FCombo->setFont(f);
    // The delegate reports this as the height of each entry: 17 for a control 22 high.
    FItemHeight = height() - 5;
    const int comboHeight = qMin(height(), FCombo->sizeHint().height());
    const int top = (height() - comboHeight) / 2;
    if (FShowCaption) {
        const int left = QFontMetrics(font()).horizontalAdvance(FItem->Text()) + 5;
        FCombo->setGeometry(left, top, width() - left, comboHeight);
    } else {
        FCombo->setGeometry(0, top, width(), comboHeight);
    }
}

void TCustomComboControlDS::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Colour(ColorMap().Color));
    if (FShowCaption) {
        p.setPen(Colour(ColorMap().FontColor));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, FItem->Text());
    }
}

void TCustomComboControlDS::DrawItem(QPainter &p, const QRect &r, int index, bool selected) const
{
    const bool design = FBar && FBar->DesignMode();
    if (!design)
        p.fillRect(r, selected ? Colour(clHighlight) : FCombo->DrawColour());
    // Get returns null for a row without a colour entry, and the text then falls back to
    // clWindowText. A selected entry uses the highlight text colour whatever its own is.
    const TColorItem *entry = FCombo->Colors().Get(index);
    p.setPen(selected ? Colour(clHighlightText) : Colour(entry ? entry->Color : clWindowText));
    p.setFont(FCombo->font());
    const QFontMetrics fm(FCombo->font());
    p.drawText(r.left() + 2, r.top() + 2 + fm.ascent(), FCombo->itemText(index));
}
