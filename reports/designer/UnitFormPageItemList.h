#pragma once
// The list of a page's items beside the page design window's page: one row
// per item in drawing order with its name; rows select items, and rows
// dragged onto another row move their items in the drawing order.
#include <QWidget>

#include <functional>

class QListWidget;
class TPage;

class TFormPageItemList : public QWidget
{
    Q_OBJECT
public:
    explicit TFormPageItemList(QWidget *parent = nullptr);

    TPage *Page() const { return FPage; }
    // Not owned; null shows nothing.
    void SetPage(TPage *page);
    // Rows afresh, unless every row already shows its item's name and
    // selection.
    void RefreshItems();
    void RefreshSelection();
    // The one selected row in view.
    void ShowSelected();
    // The selected rows' items moved to the place of the row `target` (rows
    // dragged down land after it, up before it, in their old order).
    void MoveSelectedTo(int target);

    QListWidget *ListViewPageItems;
    std::function<void()> OnChanged;

private:
    void SelectionChanged();
    TPage *FPage = nullptr;
    bool FRefreshing = false;
};
