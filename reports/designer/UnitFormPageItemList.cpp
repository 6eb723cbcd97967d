/*
 * Shows a page's items as list rows and carries selection and order changes from the rows back to
 * the page. A row holds no link to its item: row i stands for item i, so the rows must be
 * refreshed after the page's items change. RefreshItems and RefreshSelection copy from the page
 * into the rows under FRefreshing; SelectionChanged copies the other way, and MoveSelectedTo
 * reorders the page first and the rows after it. Both of these end by calling OnChanged.
 */
#include "reports/designer/UnitFormPageItemList.h"

#include "controls/UnitUIHelpers.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageItem.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace FormPageItemListImpl {

// Rows dragged within the list move their items; drags from elsewhere are
// refused, and a drop below the last row does nothing.
class TPageItemsView : public QListWidget
{
public:
    TPageItemsView(TFormPageItemList &owner, QWidget *parent) : QListWidget(parent), FOwner(owner)
    {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

protected:
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QListWidget::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        const QModelIndex target = indexAt(event->position().toPoint());
        // Reporting IgnoreAction keeps the view that began the drag from deleting the dragged
        // rows, as it would after a completed MoveAction. The base dropEvent isn't called either,
        // so MoveSelectedTo reorders the page and the rows follow from it.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (target.isValid())
            FOwner.MoveSelectedTo(target.row());
    }

private:
    TFormPageItemList &FOwner;
};

} // namespace FormPageItemListImpl

TFormPageItemList::TFormPageItemList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormPageItemList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ListViewPageItems = new FormPageItemListImpl::TPageItemsView(*this, this);
    ListViewPageItems->setObjectName(QStringLiteral("ListViewPageItems"));
    layout->addWidget(ListViewPageItems);
    connect(ListViewPageItems, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    ApplyUIFont(this);
}

void TFormPageItemList::SetPage(TPage *page)
{
    // FPage is set before the rows are cleared, so a selection signal raised by clear() finds no
    // page and changes nothing.
    FPage = page;
    if (page)
        RefreshItems();
    else
        ListViewPageItems->clear();
}

void TFormPageItemList::RefreshItems()
{
    if (!FPage)
        return;
    bool same = ListViewPageItems->count() == FPage->Count();
    for (int i = 0; same && i < FPage->Count(); ++i) {
        const QListWidgetItem *row = ListViewPageItems->item(i);
        const TPageItem *item = FPage->GetItem(i);
        same = row->text() == item->Name() && row->isSelected() == item->Selected();
    }
    if (same)
        return;
    // Clearing and selecting rows can raise itemSelectionChanged; without this flag the half-built
    // rows would be written back as the page's selection.
    FRefreshing = true;
    ListViewPageItems->setUpdatesEnabled(false);
    ListViewPageItems->clear();
    for (int i = 0; i < FPage->Count(); ++i) {
        auto *row = new QListWidgetItem(FPage->GetItem(i)->Name(), ListViewPageItems);
        row->setSelected(FPage->GetItem(i)->Selected());
    }
    ListViewPageItems->setUpdatesEnabled(true);
    FRefreshing = false;
}

void TFormPageItemList::RefreshSelection()
{
    if (!FPage)
        return;
    FRefreshing = true;
    for (int i = 0; i < ListViewPageItems->count() && i < FPage->Count(); ++i)
        ListViewPageItems->item(i)->setSelected(FPage->GetItem(i)->Selected());
    FRefreshing = false;
}

void TFormPageItemList::ShowSelected()
{
    const auto selected = ListViewPageItems->selectedItems();
    if (selected.size() == 1)
        ListViewPageItems->scrollToItem(selected.first(), QAbstractItemView::EnsureVisible);
}

void TFormPageItemList::SelectionChanged()
{
    if (FRefreshing || !FPage)
        return;
    for (int i = 0; i < ListViewPageItems->count() && i < FPage->Count(); ++i) {
        TPageItem *item = FPage->GetItem(i);
        const bool selected = ListViewPageItems->item(i)->isSelected();
        if (item->Selected() != selected)
            item->SetSelected(selected);
    }
    if (OnChanged)
        OnChanged();
}

void TFormPageItemList::MoveSelectedTo(int target)
{
    if (!FPage || target < 0 || target >= FPage->Count())
        return;
    std::vector<TPageItem *> moving;
    int first = -1;
    for (int i = 0; i < ListViewPageItems->count() && i < FPage->Count(); ++i) {
        if (ListViewPageItems->item(i)->isSelected()) {
            moving.push_back(FPage->GetItem(i));
            if (first < 0)
                first = i;
        }
    }
    if (moving.empty())
        return;
    TPageItem *targetItem = FPage->GetItem(target);
    // Moving down puts each item right after the target, so the last one goes first to keep the
    // order. With A B C D, B and C selected and target D, moving C gives A B D C, then moving B
    // gives A D B C. Moving up puts items before the target, which suits the old order.
    if (first < target)
        std::reverse(moving.begin(), moving.end());
    for (TPageItem *item : moving) {
        // Indexes are looked up anew because each Move shifts them. If the target is itself
        // selected, from equals to and it is skipped.
        const int from = FPage->IndexOf(item);
        const int to = FPage->IndexOf(targetItem);
        if (from != to)
            FPage->Move(from, to);
    }
    RefreshItems();
    if (OnChanged)
        OnChanged();
}
