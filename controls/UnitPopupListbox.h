#pragma once
// The drop-down pick list of the data grid's editor: a borderless top
// window that never takes the focus, with incremental search by typing.
#include <QListWidget>
#include <functional>

class TPopupListbox : public QListWidget
{
    Q_OBJECT

public:
    explicit TPopupListbox(QWidget *editor);

    // Left-button release; the point is in the list's coordinates.
    std::function<void(Qt::MouseButton Button, QPoint Pos)> OnMouseUp;
    // Any button release: closes the list, accepting inside it.
    std::function<void(bool Inside)> OnClose;

    QString SearchText() const { return FSearchText; }
    // One typed character, as the list handles it.
    void KeyPress(QChar &Key);
    int ItemHeight() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString FSearchText;
    std::uint32_t FSearchTickCount = 0;
};
