#pragma once
// A rich edit whose link-formatted words raise OnHyperlinkClicked when
// clicked with the left button.
#include <QTextEdit>
#include <functional>

using TLinkClicked = std::function<void(QObject *Sender, int cpMin, int cpMax, const QString &lpstrText)>;

class TRichEditWithLinks : public QTextEdit
{
    Q_OBJECT
public:
    explicit TRichEditWithLinks(QWidget *parent = nullptr);
    // Formats the selection as a link (blue, underlined) or back to plain
    // text in the control's font colour; nothing else of the format changes.
    void SetSelLink(bool link);
    // The link's character range around a position; false outside links.
    bool LinkRangeAt(int position, int &cpMin, int &cpMax) const;

    TLinkClicked OnHyperlinkClicked;

protected:
    void mousePressEvent(QMouseEvent *e) override;
};
