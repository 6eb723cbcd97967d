/*
 * Runs a pick list that leaves the keyboard focus where it is. Characters reach the search through
 * keyPressEvent or by a direct call of KeyPress; they build up a search text, and the first item
 * that starts with it becomes current. Releasing a mouse button reports the point through
 * OnMouseUp, for the left button, and then asks for closing through OnClose.
 */
#include "controls/UnitPopupListbox.h"

#include "controls/UnitGridTypes.h"

#include <QKeyEvent>
#include <QMouseEvent>

TPopupListbox::TPopupListbox(QWidget *editor) : QListWidget(editor)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVisible(false);
}

// The first row can stand for all because the constructor sets uniform item sizes. An empty list
// falls back to the font height.
int TPopupListbox::ItemHeight() const
{
    if (count() > 0) {
        const int h = sizeHintForRow(0);
        if (h > 0)
            return h;
    }
    return fontMetrics().height();
}

void TPopupListbox::KeyPress(QChar &Key)
{
    const ushort k = Key.unicode();
    if (k == 8 || k == 27) {
        FSearchText.clear();
    } else if (k >= 32) {
        const std::uint32_t now = TGridHooks::GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: from 4294967196 to 100
        // it gives 200. A gap of more than 2000 ticks starts a new search.
        if (now - FSearchTickCount > 2000)
            FSearchText.clear();
        FSearchTickCount = now;
        if (FSearchText.size() < 32)
            FSearchText += Key;
        // If nothing matches, the current row stays, but the typed character remains in the search
        // text.
        for (int i = 0; i < count(); ++i) {
            if (item(i)->text().startsWith(FSearchText, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        }
    }
    // The caller gets a zero character back whether or not an item matched.
    Key = QChar(0);
}

void TPopupListbox::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    const bool isChar = !t.isEmpty() && (t.at(0).unicode() >= 32 || t.at(0) == QChar(8) || t.at(0) == QChar(27)) &&
                        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Backspace and Escape go by key code, so they clear the search even with a modifier held.
    // Arrows and other keys without printable text go to the base class.
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape || (isChar && t.at(0).unicode() >= 32)) {
        QChar ch = e->key() == Qt::Key_Backspace ? QChar(8) : e->key() == Qt::Key_Escape ? QChar(27) : t.at(0);
        KeyPress(ch);
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
}

QItemSelectionModel::SelectionFlags TPopupListbox::selectionCommand(const QModelIndex &index,
                                                                   const QEvent *) const
{
    // One item stays chosen whatever the keys or clicks (Ctrl+Space and
    // Ctrl+click would otherwise leave none, and Enter would write nothing).
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent *e)
{
    QListWidget::mouseReleaseEvent(e);
    // An item view gets its mouse events in viewport coordinates, so the point is rebuilt from the
    // global position to fit the list's own rect().
    const QPoint p = mapFromGlobal(e->globalPosition().toPoint());
    if (e->button() == Qt::LeftButton && OnMouseUp)
        OnMouseUp(e->button(), p);
    if (OnClose)
        OnClose(rect().contains(p));
}
