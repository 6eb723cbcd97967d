/*
 * Draws a single line of text, shortened to the current width. Only the full text is stored;
 * ShownText works out the shortened form at each paint, so a resize or a new font needs no
 * bookkeeping. The setters schedule a repaint only on a real change.
 */
#include "controls/misc/UnitElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

TElidedLabel::TElidedLabel(QWidget *parent) : QFrame(parent)
{
    // Takes the room there is; its minimum is nothing, whatever its text.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TElidedLabel::TElidedLabel(const QString &text, QWidget *parent) : TElidedLabel(parent)
{
    setText(text);
}

void TElidedLabel::setText(const QString &text)
{
    if (text == FText)
        return;
    FText = text;
    setToolTip(text);
    update();
}

void TElidedLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    update();
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(FText, Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::sizeHint() const
{
    // The wish for width stops at 400 pixels plus margins: a text 900 wide asks for 400, one 120
    // wide asks for 120.
    const QFontMetrics metrics = fontMetrics();
    const QMargins m = contentsMargins();
    // Asks for its whole text, but takes less without complaint.
    return {std::min(metrics.horizontalAdvance(FText), 400) + m.left() + m.right(),
            metrics.height() + m.top() + m.bottom()};
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // The width holds the margins alone, so a layout may squeeze the text away entirely, while the
    // height always keeps one line.
    return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    // The frame comes first, so the text lies on top of it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(FAlignment), ShownText());
}
