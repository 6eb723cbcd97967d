/*
 * Replaces font families down a widget tree and treats the application's stack of override cursors
 * as a single slot.
 */
#include "controls/UnitUIHelpers.h"

#include "platform/UnitUIFont.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QWidget>

void ApplyUIFont(QWidget *control)
{
    if (!control || UIFontName() == QLatin1String("Tahoma"))
        return;
    // Direct children only, since the recursion reaches the deeper levels. The font of `control`
    // itself is left alone.
    const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        QFont font = child->font();
        font.setFamilies({UIFontName()});
        child->setFont(font);
        ApplyUIFont(child);
    }
}

Qt::CursorShape SetScreenCursor(Qt::CursorShape cursor)
{
    const QCursor *current = QApplication::overrideCursor();
    const Qt::CursorShape previous = current ? current->shape() : Qt::ArrowCursor;
    // Keep at most one override on the stack.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // The arrow stands for no override, so passing the returned shape back later also restores
    // that state.
    if (cursor != Qt::ArrowCursor)
        QApplication::setOverrideCursor(QCursor(cursor));
    return previous;
}
