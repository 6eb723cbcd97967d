#include "controls/misc/UnitSelectableLabel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

TSelectableLabel::TSelectableLabel(QWidget *parent) : TSelectableLabel(QString(), parent) {}

// No focus policy of its own until then either: a label that takes focus
// keeps the text document all the same.
TSelectableLabel::TSelectableLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void TSelectableLabel::StartSelecting()
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse))
        setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TSelectableLabel::mousePressEvent(QMouseEvent *event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        StartSelecting();
        // The press came before the label took clicks for focus: what it
        // selects is copied with the keys at once.
        setFocus(Qt::MouseFocusReason);
    }
    QLabel::mousePressEvent(event);
}

void TSelectableLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    StartSelecting();
    QLabel::mouseDoubleClickEvent(event);
}

void TSelectableLabel::contextMenuEvent(QContextMenuEvent *event)
{
    StartSelecting();
    QLabel::contextMenuEvent(event);
}
