/*
 * Provides the line edit that lies over a grid cell while it is edited. The grid places it with
 * Move and fills it with UpdateContents; changes made by the user go back through UpdateText. A
 * key press passes KeyDown and then KeyPress, where the grid may take, change or cancel it, and
 * only what is left reaches QLineEdit. The editor works through FGrid throughout, so the grid has
 * to outlive it.
 */
#include "controls/UnitInplaceEdit.h"

#include "controls/UnitMyCustomGrid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace InplaceEditImpl {

// An edit mask "mask;save;blank" of the grid's columns to the line edit's
// own mask syntax.
QString ToQtInputMask(const QString &mask)
{
    if (mask.isEmpty())
        return {};
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    // The third part gives the blank character, with an underscore when it is missing or empty.
    // For example, "!99/99/00;1;_" becomes "00/00/99;_": the leading mark is dropped and the digit
    // codes 9 and 0 trade places.
    QChar blank = parts.size() >= 3 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QLatin1Char('_');
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            if (i + 1 < body.size())
                out += body.at(++i);
            break;
        case '0': out += QLatin1Char('9'); break; // digit required
        case '9': out += QLatin1Char('0'); break; // digit optional
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>': out += QLatin1Char('>'); break;
        case '<':
            // The pair "<>" ends case conversion, which Qt writes as one "!", so both characters
            // are consumed here.
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '!': break; // leading blanks: no equivalent, dropped
        case '_': out += QLatin1Char(' '); break;
        case 'N': case 'n': case 'X': case 'x': case 'H': case 'h': case 'B': case 'b': case 'D': case 'd':
            // These letters are plain text in the grid's mask but codes in Qt's, so they are
            // escaped to stay literal.
            out += QLatin1Char('\\');
            out += c;
            break;
        default: out += c; break;
        }
    }
    return out + QLatin1Char(';') + blank;
}

} // namespace InplaceEditImpl

TInplaceEdit::TInplaceEdit(TMyCustomGrid *grid) : QLineEdit(grid->viewport()), FGrid(grid)
{
    setFrame(false);
    setVisible(false);
    // Not a tab stop of its own: Tab reaches the grid, which passes the
    // focus on to the editor.
    setFocusPolicy(Qt::ClickFocus);
    setMaxLength(32767);
    ApplyMargins();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, grid->Color());
    setPalette(pal);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &) {
        // Text set while loading came from the grid and must not be written back to it. The second
        // test ignores changes made while this object is not the grid's current editor.
        if (!Loading() && FGrid->FInplaceEdit.get() == this)
            FGrid->UpdateText();
    });
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::UpdateContents()
{
    ++FLoading;
    // The old text goes before the mask changes, so it is never fitted to the new cell's mask; the
    // new text comes after, so that it is. FLoading covers the whole sequence, as each step can
    // emit textChanged.
    setText(QString());
    SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
    setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    SetMaxLength(FGrid->GetEditLimit());
    --FLoading;
}

void TInplaceEdit::BoundsChanged()
{
    ApplyMargins();
    // Keep the caret in view after the box changed size.
    const int pos = cursorPosition();
    // Moving the caret to the start and back makes the line edit scroll to it. With a selection
    // this is skipped, because setCursorPosition would drop the selection.
    if (!hasSelectedText()) {
        setCursorPosition(0);
        setCursorPosition(pos);
    }
}

void TInplaceEdit::SetText(const QString &value)
{
    setText(value);
}

void TInplaceEdit::SetMaxLength(int value)
{
    FMaxLength = value;
    // Zero or less means no limit of the grid's own, which becomes 32767, the line edit's default.
    setMaxLength(value > 0 ? value : 32767);
}

void TInplaceEdit::SetEditMask(const QString &value)
{
    if (value == FEditMask)
        return;
    FEditMask = value;
    setInputMask(InplaceEditImpl::ToQtInputMask(value));
}

bool TInplaceEdit::EditCanModify() const
{
    return FGrid->CanEditModify();
}

bool TInplaceEdit::CanPasteCutClear() const
{
    return EditCanModify() && !isReadOnly();
}

void TInplaceEdit::SetRightMargin(int px)
{
    FRightMargin = px;
    ApplyMargins();
}

void TInplaceEdit::ApplyMargins()
{
    // Text rectangle (2, 2, Width - 2, Height) less the button; the line
    // edit itself keeps 2 pixels left and 1 above, so the text sits where the
    // cell draws it.
    setTextMargins(0, 1, FRightMargin, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TInplaceEdit::Move(const QRect &loc)
{
    // An empty rectangle, as CellRect returns for a cell out of view, hides the editor.
    if (loc.isEmpty()) {
        Hide();
        return;
    }
    setGeometry(loc);
    FPressedHere = false;
    show();
    raise();
    BoundsChanged();
    update();
    // Focus is taken only when the grid is the active control, so placing the editor does not pull
    // focus away from another widget.
    if (FGrid->IsActiveControl() && !hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit::Hide()
{
    FPressedHere = false;
    if (isHidden())
        return;
    // Focus goes to the grid before hiding. Qt moves it on from a focused widget that gets hidden,
    // and focusNextPrevChild would then carry it out of the grid.
    if (hasFocus())
        FGrid->setFocus(Qt::OtherFocusReason);
    hide();
}

void TInplaceEdit::Deselect()
{
    deselect();
    setCursorPosition(text().size());
}

void TInplaceEdit::GetSel(int &start, int &end) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    } else {
        start = end = cursorPosition();
    }
}

bool TInplaceEdit::LeftSide() const
{
    int s, e;
    GetSel(s, e);
    // True with the caret at the start or with the whole text selected. In "abc", selecting only
    // "ab" gives 0 and 2, so Home stays in the editor.
    return s == 0 && (e == 0 || e == text().size());
}

bool TInplaceEdit::RightSide() const
{
    int s, e;
    GetSel(s, e);
    // The mirror of LeftSide: the caret at the end, or the whole text selected. A selection of
    // just the last characters does not count.
    return (s == 0 || e == s) && e == text().size();
}

void TInplaceEdit::ParentEvent(int &Key, TShiftState Shift)
{
    if (FGrid->OnKeyDown)
        FGrid->OnKeyDown(FGrid, Key, Shift);
}

void TInplaceEdit::KeyDown(int &Key, TShiftState Shift)
{
    // Key is zeroed after the grid has handled it, which skips ParentEvent below and tells
    // keyPressEvent to keep the key from the line edit.
    auto sendToParent = [&] {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
    };
    // With goAlwaysShowEditor, Ctrl with an arrow, Home or End goes to the grid, and so does plain
    // Home or End once the caret is at that edge. Without the option these keys stay in the text.
    const bool forward = bool(FGrid->Options() & goAlwaysShowEditor);
    const bool ctrl = bool(Shift & Qt::ControlModifier);
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape: sendToParent(); break;
    case Qt::Key_Insert:
        if (Shift == Qt::NoModifier)
            sendToParent();
        else if (Shift == Qt::ShiftModifier && !FGrid->CanEditModify())
            Key = 0;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (forward && ctrl)
            sendToParent();
        break;
    case Qt::Key_Home:
        if (forward && (ctrl || LeftSide()))
            sendToParent();
        break;
    case Qt::Key_End:
        if (forward && (ctrl || RightSide()))
            sendToParent();
        break;
    case Qt::Key_Tab:
        if (!(Shift & Qt::AltModifier))
            sendToParent();
        break;
    case Qt::Key_F2:
        // OnKeyDown sees F2 first and may change it; only an unchanged F2 drops the selection and
        // puts the caret at the end. The return keeps the handler from being called twice.
        ParentEvent(Key, Shift);
        if (Key == Qt::Key_F2) {
            Deselect();
            Key = 0;
        }
        return;
    default: break;
    }
    if (Key == Qt::Key_Delete && !FGrid->CanEditModify())
        Key = 0;
    if (Key != 0)
        ParentEvent(Key, Shift);
}

void TInplaceEdit::KeyPress(QChar &Key)
{
    // The grid sees the character first and may replace it, so k is read after this call.
    FGrid->KeyPress(Key);
    const ushort k = Key.unicode();
    if (k >= 32 && !FGrid->CanEditAcceptKey(Key)) {
        Key = QChar(0);
        TGridHooks::DoBeep();
    }
    switch (Key.unicode()) {
    case 9:
    case 27: Key = QChar(0); break;
    // Enter switches between the whole text selected and the caret at the end, and is then
    // consumed.
    case 13: {
        int s, e;
        GetSel(s, e);
        if (s == 0 && e == text().size())
            Deselect();
        else
            selectAll();
        Key = QChar(0);
        break;
    }
    case 8:
    case 22: // Ctrl+V
    case 24: // Ctrl+X
        if (!FGrid->CanEditModify())
            Key = QChar(0);
        break;
    default:
        if (Key.unicode() >= 32 && !FGrid->CanEditModify())
            Key = QChar(0);
        break;
    }
}

void TInplaceEdit::SendChar(QChar ch)
{
    // ch is passed by reference, so the checks below act on what KeyPress left of it. Characters
    // sent this way thus obey the same rules as typed ones.
    KeyPress(ch);
    if (ch.isNull() || isReadOnly())
        return;
    if (ch == QChar(8))
        backspace();
    else if (ch == QChar(22)) {
        if (CanPasteCutClear())
            paste();
    } else if (ch == QChar(24)) {
        if (CanPasteCutClear())
            cut();
    } else if (ch.unicode() >= 32)
        insert(QString(ch));
}

void TInplaceEdit::keyPressEvent(QKeyEvent *e)
{
    TShiftState shift;
    int key = TMyCustomGrid::MapKey(e, shift);
    // The untouched character is kept so that a replacement or cancellation by KeyPress can be
    // recognised afterwards.
    const QChar original = TMyCustomGrid::MapChar(e);
    QChar ch = original;
    // Cleared before KeyDown so that a flag left from an earlier press cannot swallow this
    // character; if it is set by the time KeyDown returns, KeyPress is skipped.
    FKillChar = false;
    KeyDown(key, shift);
    if (!ch.isNull() && !FKillChar)
        KeyPress(ch);
    else
        ch = QChar();
    e->accept();
    if (!original.isNull()) {
        // The character decides what the edit control does with this press.
        if (key == 0 || ch.isNull())
            return;
        // A replaced character is inserted directly, because the event still carries the original
        // one and the line edit would type that instead.
        if (ch != original) {
            if (ch.unicode() >= 32 && !isReadOnly())
                insert(QString(ch));
            return;
        }
    } else if (key == 0) {
        return;
    }
    // The paste, cut and Shift+Delete shortcuts are stopped here when the cell may not be changed,
    // whether or not they came with a character.
    if ((e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
         (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ShiftModifier))) &&
        !CanPasteCutClear())
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Escape || key == Qt::Key_Tab)
        return;
    QLineEdit::keyPressEvent(e);
    // A key the line edit has no use for would travel on to the grid and be
    // handled a second time there.
    e->accept();
}


bool TInplaceEdit::event(QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick && !FPressedHere) {
        // The first click of the pair went to the grid and placed the editor:
        // this one is an ordinary click.
        auto *m = static_cast<QMouseEvent *>(e);
        QMouseEvent press(QEvent::MouseButtonPress, m->position(), m->scenePosition(), m->globalPosition(),
                          m->button(), m->buttons(), m->modifiers());
        // Set by hand, since the press is passed straight to mousePressEvent and does not come
        // through event.
        FPressedHere = true;
        mousePressEvent(&press);
        e->setAccepted(press.isAccepted());
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress)
        FPressedHere = true;
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // QWidget::event would use Tab to move the focus before keyPressEvent saw it. With goTabs
        // the key goes there directly, and KeyDown hands it to the grid; with Ctrl or Alt held it
        // takes the normal way.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (FGrid->Options() & goTabs) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

bool TInplaceEdit::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab leave the grid as a whole: the next tab stop is
    // looked for from the grid, past everything inside it.
    QWidget *w = FGrid;
    // The focus chain is a ring, so coming back to the grid means no other stop was found; the
    // guard bounds the walk in case the grid is not met again.
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == FGrid)
            break;
        if (FGrid->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == window()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TInplaceEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    FGrid->FocusMoved();
}

void TInplaceEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    FGrid->FocusMoved();
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    FGrid->DblClick();
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // The caller owns the menu Qt creates. exec runs until the menu closes, so it is freed only
    // after use.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (!CanPasteCutClear()) {
        for (QAction *a : menu->actions()) {
            // The entries are matched by object name, as their visible labels change with the
            // language.
            const QString n = a->objectName();
            if (n == QLatin1String("edit-paste") || n == QLatin1String("edit-cut") || n == QLatin1String("edit-delete"))
                a->setEnabled(false);
        }
    }
    menu->exec(e->globalPos());
}
