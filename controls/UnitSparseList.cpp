/*
 * Stores cells in ordered maps keyed by index, where a missing key reads as empty or null. The
 * three containers share template helpers that exchange two keys, move one key with a shift of
 * those between, or cut off the tail. Cell entries vanish once they hold nothing, while a row,
 * once made, stays until DeleteFrom or Clear removes it.
 */
#include "controls/UnitSparseList.h"

#include <utility>

namespace SparseListImpl {

// Either index may be unoccupied: if 2 holds an item and 5 does not, the item ends at 5 and 2
// becomes free. A map key can be changed only while its node is extracted, hence the detour in the
// one-sided cases.
template <class Map> void ExchangeKeys(Map &m, int a, int b)
{
    if (a == b)
        return;
    auto ia = m.find(a);
    auto ib = m.find(b);
    if (ia != m.end() && ib != m.end()) {
        std::swap(ia->second, ib->second);
    } else if (ia != m.end()) {
        auto node = m.extract(ia);
        node.key() = b;
        m.insert(std::move(node));
    } else if (ib != m.end()) {
        auto node = m.extract(ib);
        node.key() = a;
        m.insert(std::move(node));
    }
}

// Moves the item at `from` to `to`; the items between shift by one toward
// `from`'s place.
template <class Map> void MoveKey(Map &m, int from, int to)
{
    if (from == to)
        return;
    // Renumbered nodes wait here, because putting them back at once could hit a key not yet moved
    // or let the loop meet them again. With from 1, to 3 and keys 1, 2, 3, 5, key 1 becomes 3, 2
    // becomes 1, 3 becomes 2, and 5 stays.
    Map moved;
    for (auto it = m.begin(); it != m.end();) {
        const int k = it->first;
        int nk = k;
        if (k == from)
            nk = to;
        else if (from < to && k > from && k <= to)
            nk = k - 1;
        else if (from > to && k >= to && k < from)
            nk = k + 1;
        if (nk != k) {
            // The iterator steps on before its node leaves the map.
            auto node = m.extract(it++);
            node.key() = nk;
            moved.insert(std::move(node));
        } else {
            ++it;
        }
    }
    // No key can clash: the new keys lie between from and to, and every old node in that range was
    // taken out.
    m.merge(moved);
}

template <class Map> void DeleteFromKey(Map &m, int index)
{
    // Works also when index itself is not occupied, starting at the next higher key.
    m.erase(m.lower_bound(index), m.end());
}

} // namespace SparseListImpl

void *TSparsePointerArray::Get(int index) const
{
    auto it = FItems.find(index);
    return it == FItems.end() ? nullptr : it->second;
}

void TSparsePointerArray::Put(int index, void *p)
{
    // Null is never stored, so Count() and Empty() reflect real pointers only.
    if (p)
        FItems[index] = p;
    else
        FItems.erase(index);
}

void TSparsePointerArray::Exchange(int a, int b) { SparseListImpl::ExchangeKeys(FItems, a, b); }
void TSparsePointerArray::Move(int from, int to) { SparseListImpl::MoveKey(FItems, from, to); }
void TSparsePointerArray::DeleteFrom(int index) { SparseListImpl::DeleteFromKey(FItems, index); }

QString TStringSparseList::Get(int index) const
{
    auto it = FItems.find(index);
    return it == FItems.end() ? QString() : it->second.Text;
}

void TStringSparseList::Put(int index, const QString &s)
{
    auto it = FItems.find(index);
    if (it == FItems.end()) {
        if (!s.isEmpty())
            FItems[index].Text = s;
        return;
    }
    it->second.Text = s;
    // An entry lives as long as it has a text or an object; clearing the text of a cell with an
    // object keeps the entry. PutObject applies the same rule from the other side.
    if (s.isEmpty() && !it->second.Object)
        FItems.erase(it);
}

QObject *TStringSparseList::GetObject(int index) const
{
    auto it = FItems.find(index);
    return it == FItems.end() ? nullptr : it->second.Object;
}

void TStringSparseList::PutObject(int index, QObject *o)
{
    auto it = FItems.find(index);
    if (it == FItems.end()) {
        if (o)
            FItems[index].Object = o;
        return;
    }
    it->second.Object = o;
    if (!o && it->second.Text.isEmpty())
        FItems.erase(it);
}

void TStringSparseList::Exchange(int a, int b) { SparseListImpl::ExchangeKeys(FItems, a, b); }
void TStringSparseList::Move(int from, int to) { SparseListImpl::MoveKey(FItems, from, to); }
void TStringSparseList::DeleteFrom(int index) { SparseListImpl::DeleteFromKey(FItems, index); }

// The list keeps ownership. Exchange and Move carry the row object along without changing its
// address, but DeleteFrom and Clear destroy it.
TStringSparseList *TSparseList::Row(int index) const
{
    auto it = FRows.find(index);
    return it == FRows.end() ? nullptr : it->second.get();
}

TStringSparseList &TSparseList::EnsureRow(int index)
{
    // Indexing adds a null pointer for a new row, which is filled at once; Row and ForEachRow
    // count on finding no null rows.
    auto &p = FRows[index];
    if (!p)
        p = std::make_unique<TStringSparseList>();
    return *p;
}

void TSparseList::Exchange(int a, int b) { SparseListImpl::ExchangeKeys(FRows, a, b); }
void TSparseList::Move(int from, int to) { SparseListImpl::MoveKey(FRows, from, to); }
void TSparseList::DeleteFrom(int index) { SparseListImpl::DeleteFromKey(FRows, index); }
