/*
 * Edits the grid's current cell in a text box whose right end may hold an ellipsis or arrow
 * button. UpdateContents picks the style from the current column and remembers the loaded text;
 * the key, mouse and paint handlers then branch on that style. A choice runs from DropDown through
 * the list's callbacks to CloseUp, which writes the cell and marks the editor modified. CommitEdit
 * checks and normalises the cell's text when a navigation key is pressed or the focus leaves, so
 * it must run while the grid's Col and Row still name the edited cell.
 */
#include "controls/UnitDataGridInplaceEdit.h"

#include "controls/UnitDataGrid.h"
#include "controls/UnitGridFormat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TDataGridInplaceEdit::TDataGridInplaceEdit(TDataGrid *grid, bool justPickList)
    : TInplaceEdit(grid), FDataGrid(grid), FJustPickList(justPickList)
{
    FButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setMouseTracking(true);
}

TDataGridInplaceEdit::~TDataGridInplaceEdit()
{
    // DropDown puts this object on the application as an event filter, and it may still be there
    // if the editor is destroyed while its list is open.
    qApp->removeEventFilter(this);
}

// Returns null when the current cell has no column object behind it, so callers must be ready for
// that; UpdateContents then falls back to the simple style.
TMyColumn *TDataGridInplaceEdit::CurrentColumn() const
{
    const int c = FDataGrid->Col();
    if (c >= 0 && c < FDataGrid->Columns().Count())
        return FDataGrid->Columns().Items(c);
    return nullptr;
}

QRect TDataGridInplaceEdit::ButtonRect() const
{
    return QRect(width() - FButtonWidth, 0, FButtonWidth, height());
}

bool TDataGridInplaceEdit::OverButton(const QPoint &p) const
{
    // ButtonRect gives a rectangle in the simple style too, so the style test is what leaves
    // clicks there to the text.
    return FEditStyle != TDataGridEditStyle::esSimple && ButtonRect().contains(p);
}

bool TDataGridInplaceEdit::CanPasteCutClear() const
{
    return !FJustPickList && TInplaceEdit::CanPasteCutClear();
}

// ------------------------------------------------------------ contents

void TDataGridInplaceEdit::SetEditStyle(TDataGridEditStyle value)
{
    FEditStyle = value;
    if (value == TDataGridEditStyle::esPickList) {
        // The list is made the first time a column needs it and then kept for later cells.
        // FActiveList, not FPickList, tells whether the present cell may use it.
        if (!FPickList) {
            FPickList = std::make_unique<TPopupListbox>(this);
            FPickList->OnMouseUp = [this](Qt::MouseButton b, QPoint p) { ListMouseUp(b, p); };
            FPickList->OnClose = [this](bool inside) { CloseUp(inside); };
        }
        FActiveList = FPickList.get();
    } else {
        FActiveList = nullptr;
    }
    // The margin keeps the text from running under the button.
    SetRightMargin(value == TDataGridEditStyle::esSimple ? 0 : FButtonWidth);
    update();
}

void TDataGridInplaceEdit::UpdateContents()
{
    TMyColumn *col = CurrentColumn();
    TDataGridEditStyle style = TDataGridEditStyle::esSimple;
    if (col) {
        switch (col->ButtonStyle()) {
        case TColumnButtonStyle::cbsEllipsis: style = TDataGridEditStyle::esEllipsis; break;
        case TColumnButtonStyle::cbsNone: style = TDataGridEditStyle::esSimple; break;
        case TColumnButtonStyle::cbsAuto:
            // A column gets the arrow only if there is something to choose and the choice may be
            // written; an empty list or a read-only column leaves a plain text box.
            if (col->HasPickList() && !col->PickList().isEmpty() && !col->ReadOnly())
                style = TDataGridEditStyle::esPickList;
            break;
        }
    }
    SetEditStyle(style);
    // With LimitToList the box refuses typing although the cell can still change, through the list
    // or through the first-letter search in KeyPress. In the pick list style, ReadOnly therefore
    // means "choose only", not "locked".
    SetReadOnly(col && (col->ReadOnly() || (style == TDataGridEditStyle::esPickList && col->LimitToList())));
    TInplaceEdit::UpdateContents();
    if (col)
        SetMaxLength(col->MaxLength());
    // Taken after the base class has loaded the cell, since CommitEdit puts this text back when
    // the input cannot be read.
    FOldText = Text();
}

void TDataGridInplaceEdit::BoundsChanged()
{
    TInplaceEdit::BoundsChanged();
}

// -------------------------------------------------------------- commit

void TDataGridInplaceEdit::CommitEdit()
{
    // Writing the cell reloads the editor, which hides it for a moment and
    // so takes the focus from it: that is no second commit.
    if (!Modified() || FCommitting)
        return;
    FCommitting = true;
    // Clears the flag on every way out, including an exception; otherwise the editor would never
    // commit again.
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FCommitting};
    TMyColumn *col = CurrentColumn();
    if (col) {
        const int c = FDataGrid->Col();
        const int r = FDataGrid->Row();
        // The text is read from the cell, not from the edit box, so the cell must already hold
        // what was typed.
        const QString text = FDataGrid->Cells(c, r);
        if (!text.isEmpty()) {
            bool ok = true;
            QString result = text;
            // Valid input is rewritten in one standard form: in a number column "007" becomes "7"
            // and "1e3" becomes "1000", while "12x" is refused. Plain strings go back as they are.
            switch (col->Format()) {
            case TColumnFormat::cfString: break;
            case TColumnFormat::cfNumber: {
                double v = 0;
                ok = GridTextToFloat(text, v);
                if (ok)
                    result = GridFloatToText(v);
                break;
            }
            case TColumnFormat::cfDate: {
                QDate d;
                // Only the first letter is looked at, in either case, so any text beginning with
                // one of these letters gives the current day and the rest is ignored.
                if (QStringLiteral("NTHJD").contains(text.at(0).toUpper())) {
                    d = TGridHooks::GetToday();
                } else {
                    ok = GridTextToDate(text, d);
                }
                if (ok)
                    result = GridDateToText(d);
                break;
            }
            }
            if (ok) {
                FDataGrid->SetCells(c, r, result);
            } else {
                // Refused input is replaced by the text loaded earlier, in the grid's edit text as
                // well as in the cell. Clearing the flag keeps the restored text from being
                // committed as a new edit.
                TGridHooks::DoBeep();
                FDataGrid->SetEditText(c, r, FOldText);
                FDataGrid->SetCells(c, r, FOldText);
                SetModified(false);
            }
        } else {
            // Nothing is written back, so no reload clears the flag; without
            // this every later arrow key would report the same edit again.
            SetModified(false);
        }
    }
    // Raised for refused input too, and while FCommitting is still set, so a handler that causes
    // another commit does not start a second pass.
    if (FDataGrid->OnUserChanged)
        FDataGrid->OnUserChanged(this);
}

// ------------------------------------------------------------ keyboard

void TDataGridInplaceEdit::KeyDown(int &Key, TShiftState Shift)
{
    if (FEditStyle == TDataGridEditStyle::esEllipsis && Shift == Qt::ControlModifier && Key == Qt::Key_Return) {
        FDataGrid->EditButtonClick();
        FKillChar = true;
        Key = 0;
        return;
    }
    // These keys may move to another cell, so the edit is finished first, while Col and Row still
    // point at it. For an unmodified text the call returns at once.
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: CommitEdit(); break;
    default: break;
    }
    // The grid carries out the row operation itself. The base class then receives key 0 without
    // modifiers, so the same key is not acted on twice.
    if (FDataGrid->IsRowOperationKey(Key, Shift)) {
        FDataGrid->KeyDown(Key, Shift);
        Key = 0;
        Shift = Qt::NoModifier;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TDataGridInplaceEdit::KeyPress(QChar &Key)
{
    if (FJustPickList)
        Key = QChar(0);
    FDataGrid->KeyPress(Key);
    const ushort k = Key.unicode();
    // A character the grid does not accept is dropped with a beep. The next test covers changes in
    // general, including backspace (8), Ctrl+V (22) and Ctrl+X (24), and drops them silently when
    // the cell may not be modified.
    if (k >= 32 && !FDataGrid->CanEditAcceptKey(Key)) {
        Key = QChar(0);
        TGridHooks::DoBeep();
    } else if ((k == 8 || k == 22 || k == 24 || k >= 32) && !FDataGrid->CanEditModify()) {
        Key = QChar(0);
    } else if (k == 9 || k == 27) {
        Key = QChar(0);
    } else if (k == 13) {
        // Enter switches between everything selected and nothing selected, and is not passed on as
        // a character.
        int s, e;
        GetSel(s, e);
        if (s == 0 && e == Text().size())
            Deselect();
        else
            selectAll();
        Key = QChar(0);
    }
    if (Key.isNull())
        return;
    // In a choose-only box a typed character selects an entry instead of being inserted. While the
    // list is closed it is refilled first, because it may still hold another column's entries.
    if (FEditStyle == TDataGridEditStyle::esPickList && ReadOnly()) {
        TMyColumn *col = CurrentColumn();
        if (!FListVisible && FActiveList) {
            FActiveList->clear();
            if (col)
                FActiveList->addItems(col->PickList());
        }
        if (FActiveList) {
            // The search starts at the top each time, so pressing "b" again finds the same first
            // entry with B. The edit text is passed to the grid by hand, and the modified flag
            // makes the later commit see the change.
            for (int i = 0; i < FActiveList->count(); ++i) {
                const QString item = FActiveList->item(i)->text();
                if (!item.isEmpty() && item.at(0).toUpper() == Key.toUpper()) {
                    SetText(item);
                    FDataGrid->SetEditText(FDataGrid->Col(), FDataGrid->Row(), item);
                    SetModified(true);
                    Key = QChar(0);
                    return;
                }
            }
        }
    }
}

// Returns true when the key was used up. Alt with Up or Down opens the list, or closes it and
// takes the choice; Enter and Escape count only while the list is open, so otherwise they keep
// their usual meaning in the editor.
bool TDataGridInplaceEdit::DoDropDownKeys(int Key, TShiftState Shift)
{
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Shift & Qt::AltModifier) {
            if (FListVisible)
                CloseUp(true);
            else
                DropDown();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Escape:
        if (FListVisible && !(Shift & Qt::AltModifier)) {
            CloseUp(Key == Qt::Key_Return);
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void TDataGridInplaceEdit::keyPressEvent(QKeyEvent *e)
{
    if (FEditStyle == TDataGridEditStyle::esPickList) {
        // Both Enter keys are treated alike, and modifiers such as the keypad flag are left out.
        int key = e->key() == Qt::Key_Enter ? int(Qt::Key_Return) : e->key();
        const TShiftState shift = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (DoDropDownKeys(key, shift)) {
            e->accept();
            return;
        }
        // Key presses arrive at the editor even while the list is open, so the remaining ones are
        // handed on as a copy for the list to move its selection.
        if (FListVisible && FActiveList) {
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), e->count());
            QApplication::sendEvent(FActiveList, &copy);
            e->accept();
            return;
        }
    }
    TInplaceEdit::keyPressEvent(e);
}

// -------------------------------------------------------------- pick list

void TDataGridInplaceEdit::DropDown()
{
    if (FListVisible || !FActiveList)
        return;
    TPopupListbox *list = FActiveList;
    list->resize(width(), list->height());
    // Raised before the column's entries are read, so a handler can still change the pick list
    // that is about to be shown.
    if (FDataGrid->OnDropDown)
        FDataGrid->OnDropDown(this);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    list->setFont(font());
    list->clear();
    TMyColumn *col = CurrentColumn();
    unsigned rows = 7;
    if (col) {
        list->addItems(col->PickList());
        rows = col->DropDownRows();
    }
    const int itemHeight = list->ItemHeight();
    // The height follows the shorter of the entry count and the column's row limit: 20 entries
    // with a limit of 7 and a row height of 16 give 7 * 16 + 4 = 116 pixels.
    const int shown = std::min<int>(list->count(), static_cast<int>(rows));
    const int h = itemHeight * shown + 4;
    list->clearSelection();
    int selected = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == Text()) {
            selected = i;
            break;
        }
    // If the cell's text is not in the list, the first entry is preselected, so accepting at once
    // takes that one.
    if (selected < 0 && list->count() > 0)
        selected = 0;
    if (selected >= 0)
        list->setCurrentRow(selected);
    int w = width();
    const int frame = 2 * list->frameWidth();
    const int scroll = list->count() > shown ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // The list is at least as wide as the editor and grows to fit its longest entry, with room for
    // the frame and, when not all entries fit, the scroll bar.
    for (int i = 0; i < list->count(); ++i)
        w = std::max(w, list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 8 + frame + scroll);
    list->resize(w, h);
    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QRect screen = TGridHooks::GetScreenRect(this);
    // Without room below the editor the list opens above it, its lower edge on the editor's top. A
    // list too wide for the right side is shifted left in the same way.
    if (pos.y() + h > screen.top() + screen.height())
        pos.setY(mapToGlobal(QPoint(0, 0)).y() - h);
    if (pos.x() + w > screen.left() + screen.width())
        pos.setX(screen.left() + screen.width() - w);
    list->move(pos);
    list->show();
    list->raise();
    FListVisible = true;
    // The filter watches the whole application, since a press that should cancel the list may land
    // on any widget; CloseUp takes it off again.
    qApp->installEventFilter(this);
    update();
}

void TDataGridInplaceEdit::CloseUp(bool Accept)
{
    if (!FListVisible || !FActiveList)
        return;
    TPopupListbox *list = FActiveList;
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber())
        QWidget::mouseGrabber()->releaseMouse();
    FForwardToList = false;
    FTracking = false;
    FPressed = false;
    QString value;
    int index = -1;
    // The choice is read before the list is hidden. A current row that is not selected does not
    // count as one.
    QListWidgetItem *current = list->currentItem();
    if (current && current->isSelected()) {
        index = list->row(current);
        value = current->text();
    }
    list->hide();
    // Cleared before the cell is written: the write can take the focus from the editor, and the
    // CloseUp called from focusOutEvent then returns at once.
    FListVisible = false;
    update();
    if (!Accept)
        return;
    if (!FJustPickList && !FDataGrid->CanEditModify() && ReadOnly())
        return;
    // The cell is noted before the event is raised, so the value goes there even if the handler
    // moves the selection. The handler runs before the write and still sees the old cell content.
    const int c = FDataGrid->Col();
    const int r = FDataGrid->Row();
    if (FDataGrid->OnPickListPick)
        FDataGrid->OnPickListPick(r, c, index);
    FDataGrid->SetCells(c, r, value);
    // Set after the write because reloading the editor clears the flag. With it set, the next
    // CommitEdit normalises the choice and raises OnUserChanged.
    SetModified(true);
}

void TDataGridInplaceEdit::ListMouseUp(Qt::MouseButton Button, QPoint Pos)
{
    // Letting go outside the list closes it without a choice.
    if (Button == Qt::LeftButton && FActiveList)
        CloseUp(FActiveList->rect().contains(Pos));
}

bool TDataGridInplaceEdit::eventFilter(QObject *watched, QEvent *e)
{
    // A press on another control cancels the open list.
    if (FListVisible && e->type() == QEvent::MouseButtonPress) {
        // Receivers that are not widgets give null here and are passed over. Presses on the editor
        // itself are left out because mousePressEvent closes the list for them; closing it here
        // first would make that handler open it again.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != this && !isAncestorOf(w) && FActiveList && w != FActiveList && !FActiveList->isAncestorOf(w))
            CloseUp(false);
    }
    // The press is never held back, so the control that was clicked still reacts to it.
    return false;
}

// ------------------------------------------------------------------ mouse

void TDataGridInplaceEdit::TrackButton(int X, int Y)
{
    const bool pressed = ButtonRect().contains(X, Y);
    if (pressed != FPressed) {
        FPressed = pressed;
        update();
    }
}

void TDataGridInplaceEdit::StopTracking()
{
    if (!FTracking)
        return;
    // The point (-1, -1) lies outside the button, so the button is drawn raised again.
    TrackButton(-1, -1);
    FTracking = false;
}

void TDataGridInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // In a read-only box the whole width works as the button, as there is no text to click into
    // for editing.
    if (e->button() == Qt::LeftButton && FEditStyle != TDataGridEditStyle::esSimple && (OverButton(p) || ReadOnly())) {
        if (FEditStyle == TDataGridEditStyle::esEllipsis) {
            FPressed = true;
            // repaint draws immediately, where update would wait for the event loop, so the button
            // looks pressed while the handler runs, even if that opens a dialog.
            repaint();
            FDataGrid->EditButtonClick();
            FPressed = false;
            repaint();
        } else {
            FDataGrid->InvalidateGrid();
            if (FListVisible) {
                CloseUp(false);
            } else {
                // Tracking starts before the list opens, so that holding the button down and
                // dragging can lead straight into the list.
                FTracking = true;
                TrackButton(p.x(), p.y());
                DropDown();
            }
        }
        e->accept();
        return;
    }
    TInplaceEdit::mousePressEvent(e);
}

void TDataGridInplaceEdit::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // Once the drag has entered the list, moves go to it in its own coordinates, as the mouse
    // events still arrive here.
    if (FForwardToList && FActiveList) {
        const QPoint lp = FActiveList->viewport()->mapFromGlobal(e->globalPosition().toPoint());
        QMouseEvent move(QEvent::MouseMove, lp, e->globalPosition(), Qt::NoButton, e->buttons(), e->modifiers());
        QApplication::sendEvent(FActiveList->viewport(), &move);
        return;
    }
    if (FTracking) {
        TrackButton(p.x(), p.y());
        if (FListVisible && FActiveList) {
            const QPoint g = e->globalPosition().toPoint();
            // The first move onto the list ends button tracking and sends the list an artificial
            // press. To the list, the rest of the drag then looks like one that began inside it.
            if (FActiveList->geometry().contains(g)) {
                StopTracking();
                FForwardToList = true;
                const QPoint lp = FActiveList->viewport()->mapFromGlobal(g);
                QMouseEvent press(QEvent::MouseButtonPress, lp, e->globalPosition(), Qt::LeftButton, Qt::LeftButton,
                                  e->modifiers());
                QApplication::sendEvent(FActiveList->viewport(), &press);
            }
        }
        return;
    }
    if (OverButton(p))
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::IBeamCursor);
    TInplaceEdit::mouseMoveEvent(e);
}

void TDataGridInplaceEdit::mouseReleaseEvent(QMouseEvent *e)
{
    if (FForwardToList && FActiveList) {
        // Cleared before the release is sent on, since the list may close in answer to it and
        // later events belong to the editor again.
        FForwardToList = false;
        const QPoint lp = FActiveList->viewport()->mapFromGlobal(e->globalPosition().toPoint());
        QMouseEvent release(QEvent::MouseButtonRelease, lp, e->globalPosition(), e->button(), e->buttons(),
                            e->modifiers());
        QApplication::sendEvent(FActiveList->viewport(), &release);
        return;
    }
    if (FTracking) {
        // Letting go without having reached the list leaves it open, so a plain click on the arrow
        // opens it for a second click.
        StopTracking();
        return;
    }
    TInplaceEdit::mouseReleaseEvent(e);
}

void TDataGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a fast double click on the button is swallowed, so it does not act on
    // the text.
    if (OverButton(e->position().toPoint())) {
        e->accept();
        return;
    }
    TInplaceEdit::mouseDoubleClickEvent(e);
}

void TDataGridInplaceEdit::focusOutEvent(QFocusEvent *e)
{
    // The typed text is committed first; the list is then closed without taking its highlighted
    // entry.
    CommitEdit();
    CloseUp(false);
    TInplaceEdit::focusOutEvent(e);
}

// --------------------------------------------------------------- painting

void TDataGridInplaceEdit::paintEvent(QPaintEvent *e)
{
    TInplaceEdit::paintEvent(e);
    if (FEditStyle == TDataGridEditStyle::esSimple)
        return;
    QPainter p(this);
    const QRect r = ButtonRect();
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (FPressed) {
        opt.state |= QStyle::State_Sunken;
        opt.state &= ~QStyle::State_Raised;
        opt.features |= QStyleOptionButton::Flat;
    }
    if (FEditStyle == TDataGridEditStyle::esPickList) {
        if (!FActiveList)
            opt.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow moves one pixel right and down with the pressed button.
        arrow.rect = r.adjusted(3, 3, -3, -3).translated(FPressed ? 1 : 0, FPressed ? 1 : 0);
        arrow.state = opt.state;
        arrow.palette.setColor(QPalette::ButtonText, FActiveList ? QColor(Qt::black) : QColor(Qt::gray));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
        return;
    }
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
    // The ellipsis is three squares with gaps of their own width. With a height and a button width
    // of 16, w is 2 and c is 7, so they start 3, 7 and 11 pixels into the button. A pressed button
    // adds 1 to c, which moves them right and down, as top depends on c too.
    const int w = std::max(1, height() / 8);
    int c = FButtonWidth / 2 - 1;
    if (FPressed)
        ++c;
    const int top = r.top() + c + 3;
    for (int dx : {c - 2 * w, c, c + 2 * w})
        p.fillRect(QRect(r.left() + dx, top, w, w), Qt::black);
}
