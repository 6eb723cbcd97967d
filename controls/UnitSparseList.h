#pragma once
// Sparse cell storage of the string grid: rows are made on their first write,
// and within a row only the cells that were written take room.
#include <QString>
#include <map>
#include <memory>

class QObject;

// Index -> pointer, holding only the indices that were set.
class TSparsePointerArray
{
public:
    void *Get(int index) const;
    void Put(int index, void *p); // nullptr removes the slot
    void Exchange(int a, int b);
    void Move(int from, int to); // the items between shift by one
    void DeleteFrom(int index);  // drops every slot at index or beyond
    bool Empty() const { return FItems.empty(); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::map<int, void *> FItems;
};

// The cells of one row: a text and an object per column.
class TStringSparseList
{
public:
    QString Get(int index) const;
    void Put(int index, const QString &s);
    QObject *GetObject(int index) const;
    void PutObject(int index, QObject *o);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void DeleteFrom(int index);
    bool Empty() const { return FItems.empty(); }

private:
    struct TItem
    {
        QString Text;
        QObject *Object = nullptr;
    };
    std::map<int, TItem> FItems;
};

// Rows of cells; a row exists once a cell of it was written.
class TSparseList
{
public:
    TStringSparseList *Row(int index) const; // nullptr when never written
    TStringSparseList &EnsureRow(int index);
    void Exchange(int a, int b);
    void Move(int from, int to);
    void DeleteFrom(int index);
    void Clear() { FRows.clear(); }
    template <class F> void ForEachRow(F f) const
    {
        for (auto &r : FRows)
            f(r.first, *r.second);
    }

private:
    std::map<int, std::unique_ptr<TStringSparseList>> FRows;
};
