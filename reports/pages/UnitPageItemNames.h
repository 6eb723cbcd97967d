#pragma once
// The names and places of a page's items, so that finding an item by name,
// checking a new name and making a free one do not walk every item: a page
// of many thousands of items loads, copies and lays out in time in step
// with its items.
//
// The page tells the index of every item it takes on or lets go and of
// every change of an item's name (however it was stored); places are
// renumbered lazily after an item left or moved.
#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class TPageItem;

class TPageItemNames
{
public:
    // An item the page took on at the given place, under its current name.
    void Add(const TPageItem *item, const QString &name, int place);
    void Remove(const TPageItem *item);
    // The item's name is now this; an item not on the page is ignored.
    void Rename(const TPageItem *item, const QString &name);
    void Clear();
    // Room for that many items, so that a page filled at once is not rehashed.
    void Reserve(qsizetype items);
    bool Contains(const TPageItem *item) const { return FEntries.contains(item); }

    // Items left or moved: places are read again from the list when asked.
    void PlacesChanged() { FPlacesValid = false; }
    // The item's place in the list, -1 when it is not on the page.
    int PlaceOf(const TPageItem *item, const std::vector<std::unique_ptr<TPageItem>> &items);
    // The first item of exactly that name in list order: its place, or -1.
    int FirstNamed(const QString &name, const std::vector<std::unique_ptr<TPageItem>> &items);

    // The highest number that follows the prefix (compared case-insensitively)
    // in a name, 0 when no name has a number of at least 1 there.
    qint64 HighestNumber(const QString &prefix);

    // The number after the prefix when the name starts with it and the rest
    // reads as an integer.
    static bool NumberAfter(const QString &name, const QString &prefix, qint64 &number);

private:
    struct TEntry
    {
        QString Name;
        int Place = -1;
    };
    // Numbers of at least 1 after one prefix, with how many names carry each.
    struct TPrefixNumbers
    {
        QString Prefix;
        std::map<qint64, int> Numbers;
    };

    void Renumber(const std::vector<std::unique_ptr<TPageItem>> &items);
    void Count(const QString &name, int step);

    // The items of one name: nearly always one, held in place.
    struct TNamed
    {
        const TPageItem *First = nullptr;
        std::vector<const TPageItem *> More;
    };
    void Unname(const QString &name, const TPageItem *item);

    QHash<const TPageItem *, TEntry> FEntries;
    QHash<QString, TNamed> FByName;
    bool FPlacesValid = true;
    // The prefixes asked for lately (one per item class in practice), kept
    // up to date as names come and go.
    std::vector<TPrefixNumbers> FPrefixes;
};
