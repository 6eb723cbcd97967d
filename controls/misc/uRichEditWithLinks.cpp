/*
 * Marks selected text as links and reports clicks on them. SetSelLink stores a link as an anchor
 * in the character format. A left press over an anchor is turned into a character position,
 * LinkRangeAt widens that to the whole link, and OnHyperlinkClicked receives the range and its
 * text.
 */
#include "controls/misc/uRichEditWithLinks.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TRichEditWithLinks::TRichEditWithLinks(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

void TRichEditWithLinks::SetSelLink(bool link)
{
    QTextCursor cursor = textCursor();
    // Only properties set here are merged, so others such as bold or font size stay as they were.
    QTextCharFormat fmt;
    if (link) {
        fmt.setAnchor(true);
        // The selected text itself is the link's target.
        fmt.setAnchorHref(cursor.selectedText());
        fmt.setFontUnderline(true);
        fmt.setForeground(QColor(0, 0, 255));
    } else {
        fmt.setAnchor(false);
        fmt.setAnchorHref(QString());
        fmt.setFontUnderline(false);
        fmt.setForeground(palette().color(QPalette::Text));
    }
    cursor.mergeCharFormat(fmt);
    // Typing on after the change keeps the new format too.
    mergeCurrentCharFormat(fmt);
}

// cpMin is the first character and cpMax the one after the last: a link on characters 5 to 9 gives
// 5 and 10 from each of its positions. On false both are left untouched.
bool TRichEditWithLinks::LinkRangeAt(int position, int &cpMin, int &cpMax) const
{
    auto isLinkAt = [this](int pos) {
        // The count includes the final paragraph mark: 10 typed characters count as 11, and 9 is
        // the last position tested.
        if (pos < 0 || pos >= document()->characterCount() - 1)
            return false;
        QTextCursor c(document());
        c.setPosition(pos + 1); // the format of the character before the cursor
        return c.charFormat().isAnchor();
    };
    if (!isLinkAt(position))
        return false;
    cpMin = position;
    // Only the anchor flag is compared, not the target, so two links that touch come out as one
    // range.
    while (isLinkAt(cpMin - 1))
        --cpMin;
    cpMax = position + 1;
    while (isLinkAt(cpMax))
        ++cpMax;
    return true;
}

void TRichEditWithLinks::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && OnHyperlinkClicked) {
        const QPoint pt = e->position().toPoint();
        if (!anchorAt(pt).isEmpty()) {
            QTextCursor at = cursorForPosition(pt);
            // The character under the point, not the gap nearest to it.
            int pos = at.position();
            // A press on the right half of character 7 yields gap 8, whose x lies right of the
            // point, so the position steps back to 7.
            const QRect r = cursorRect(at);
            if (pt.x() < r.x() && pos > 0)
                --pos;
            int cpMin = 0, cpMax = 0;
            // The second try covers a position that fell just behind the end of the link.
            if (LinkRangeAt(pos, cpMin, cpMax) || LinkRangeAt(pos - 1, cpMin, cpMax)) {
                QTextCursor range(document());
                range.setPosition(cpMin);
                range.setPosition(cpMax, QTextCursor::KeepAnchor);
                OnHyperlinkClicked(this, cpMin, cpMax, range.selectedText());
            }
        }
    }
    // Runs for every press, on a link or not, and after the handler, so the caret and selection
    // work as usual.
    QTextEdit::mousePressEvent(e);
}
