/*
 * Answers three questions about a page's items: where an item stands, which item first carries a
 * name, and which number is the highest after a prefix. Add, Remove and Rename keep three stores
 * in step: the entry of each item, the group of items sharing its name, and the counts under the
 * prefixes asked for so far. Places are cached in the entries and read again from the page's list
 * only once they were marked stale. A prefix is counted over all entries on its first
 * HighestNumber and adjusted by Count from then on.
 */
#include "reports/pages/UnitPageItemNames.h"

#include <algorithm>

namespace PageItemNamesImpl {

// More prefixes than item classes would only be asked for by hand; the
// oldest then goes, and is counted again if it is asked for once more.
constexpr std::size_t MaxPrefixes = 16;

} // namespace PageItemNamesImpl

// The rest has to fit a 32-bit int, since toInt reads it: "Memo12" after "Memo" gives 12, while
// "Memo", "Memo1a" and "Memo3000000000" return false with number at 0. A name without the prefix
// leaves number untouched.
bool TPageItemNames::NumberAfter(const QString &name, const QString &prefix, qint64 &number)
{
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    bool ok = false;
    number = QStringView(name).mid(prefix.size()).toInt(&ok);
    return ok;
}

void TPageItemNames::Count(const QString &name, int step)
{
    for (TPrefixNumbers &p : FPrefixes) {
        qint64 n = 0;
        if (!NumberAfter(name, p.Prefix, n) || n < 1)
            continue;
        // Several names may carry one number: with "Memo3" and "memo3" the count of 3 is 2, and
        // the number goes when both are gone. Erasing at zero keeps the last key the highest
        // number in use.
        int &count = p.Numbers[n];
        count += step;
        if (count <= 0)
            p.Numbers.erase(n);
    }
}

void TPageItemNames::Add(const TPageItem *item, const QString &name, int place)
{
    // An item added twice would otherwise stay in the group of its old name and be counted there.
    Remove(item);
    FEntries.insert(item, TEntry{name, place});
    TNamed &named = FByName[name];
    if (!named.First)
        named.First = item;
    else
        named.More.push_back(item);
    Count(name, 1);
}

void TPageItemNames::Remove(const TPageItem *item)
{
    const auto found = FEntries.constFind(item);
    if (found == FEntries.cend())
        return;
    // Copied, because the erase below destroys the entry that owns the string.
    const QString name = found->Name;
    FEntries.erase(found);
    Unname(name, item);
    Count(name, -1);
}

void TPageItemNames::Rename(const TPageItem *item, const QString &name)
{
    const auto found = FEntries.find(item);
    if (found == FEntries.end() || found->Name == name)
        return;
    Unname(found->Name, item);
    Count(found->Name, -1);
    found->Name = name;
    TNamed &named = FByName[name];
    if (!named.First)
        named.First = item;
    else
        named.More.push_back(item);
    Count(name, 1);
}

void TPageItemNames::Unname(const QString &name, const TPageItem *item)
{
    const auto found = FByName.find(name);
    if (found == FByName.end())
        return;
    TNamed &named = *found;
    if (named.First == item) {
        if (named.More.empty()) {
            FByName.erase(found);
            return;
        }
        // The last of More fills the gap, so a group keeps no list order and FirstNamed has to
        // compare the places of all its items.
        named.First = named.More.back();
        named.More.pop_back();
        return;
    }
    const auto other = std::find(named.More.begin(), named.More.end(), item);
    if (other != named.More.end())
        named.More.erase(other);
}

void TPageItemNames::Clear()
{
    FEntries.clear();
    FByName.clear();
    FPrefixes.clear();
    // No entry is left that could hold a stale place.
    FPlacesValid = true;
}

void TPageItemNames::Reserve(qsizetype items)
{
    FEntries.reserve(items);
    FByName.reserve(items);
}

void TPageItemNames::Renumber(const std::vector<std::unique_ptr<TPageItem>> &items)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto found = FEntries.find(items[i].get());
        if (found != FEntries.end())
            found->Place = static_cast<int>(i);
    }
    FPlacesValid = true;
}

int TPageItemNames::PlaceOf(const TPageItem *item, const std::vector<std::unique_ptr<TPageItem>> &items)
{
    if (!FPlacesValid)
        Renumber(items);
    const auto found = FEntries.constFind(item);
    return found == FEntries.cend() ? -1 : found->Place;
}

int TPageItemNames::FirstNamed(const QString &name, const std::vector<std::unique_ptr<TPageItem>> &items)
{
    const auto found = FByName.constFind(name);
    if (found == FByName.cend())
        return -1;
    int first = PlaceOf(found->First, items);
    for (const TPageItem *item : found->More) {
        const int place = PlaceOf(item, items);
        if (place >= 0 && (first < 0 || place < first))
            first = place;
    }
    return first;
}

qint64 TPageItemNames::HighestNumber(const QString &prefix)
{
    auto known = std::find_if(FPrefixes.begin(), FPrefixes.end(),
                              [&prefix](const TPrefixNumbers &p) { return p.Prefix == prefix; });
    if (known == FPrefixes.end()) {
        if (FPrefixes.size() >= PageItemNamesImpl::MaxPrefixes)
            FPrefixes.erase(FPrefixes.begin());
        TPrefixNumbers numbers{prefix, {}};
        for (const TEntry &entry : std::as_const(FEntries)) {
            qint64 n = 0;
            if (NumberAfter(entry.Name, prefix, n) && n >= 1)
                ++numbers.Numbers[n];
        }
        FPrefixes.push_back(std::move(numbers));
        known = FPrefixes.end() - 1;
    }
    return known->Numbers.empty() ? 0 : known->Numbers.rbegin()->first;
}
