#pragma once
// A label whose text the user can select with the mouse and copy. A plain
// label that is selectable keeps a text document and lays it out again at
// every paint after its text changes, which is most of what a pane of many
// such values costs to show; this one is drawn as a plain label until the
// user first presses on it, and becomes selectable then, under that press.
#include <QLabel>

class TSelectableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TSelectableLabel(QWidget *parent = nullptr);
    explicit TSelectableLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void StartSelecting();
};
