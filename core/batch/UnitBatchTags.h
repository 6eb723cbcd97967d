#pragma once
// Ordered name/value pairs: a batch's own tags, and the program-wide lists of
// default batch tags ("tags.xml") and report values ("report_tags.xml").
#include <QString>
#include <memory>
#include <vector>

class TGmXmlNodeList;
class TGmXmlWriter;

class TBatchTagItem
{
public:
    QString Tag;
    QString Value;

    // Copies Tag and Value; no source is ignored.
    void Assign(const TBatchTagItem *source);
};

class TBatchTagList
{
public:
    TBatchTagList();
    ~TBatchTagList();
    TBatchTagList(const TBatchTagList &) = delete;
    TBatchTagList &operator=(const TBatchTagList &) = delete;

    TBatchTagItem *Add();
    // Appends a new item with the given name and value.
    TBatchTagItem *Add(const QString &tag, const QString &value);
    void Delete(int index);
    TBatchTagItem *GetItem(int index) const;
    int Count() const { return int(FItems.size()); }
    void Clear();
    // A copy of every item of the source; no source leaves the list unchanged.
    void Assign(const TBatchTagList *source);
    void Swap(TBatchTagList &other) noexcept { FItems.swap(other.FItems); }

    // Appends a "Tags" element with one "Tag" element (holding "Tag" and
    // "Value") per item.
    void WriteXml(TGmXmlWriter &writer) const;
    // From the first "Tags" element among the nodes; none: the list empties.
    void ReadXml(const TGmXmlNodeList &nodes);
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;

    // First item whose Tag equals the name exactly; -1 when none.
    int IndexOfTag(const QString &name) const;
    // Some value contains the text, both in upper case; never for "".
    bool ContainsValue(const QString &text) const;

private:
    std::vector<std::unique_ptr<TBatchTagItem>> FItems;
};
