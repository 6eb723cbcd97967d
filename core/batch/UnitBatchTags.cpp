/*
 * Keeps an ordered list of name and value pairs and moves it to and from XML. The list owns its
 * items through unique pointers, so a pointer handed out by Add or GetItem stays good while other
 * items come and go, and dies with its own item. Names may repeat, as adding makes no check for an
 * existing one. The file methods wrap ReadXml and WriteXml around a whole document.
 */
#include "core/batch/UnitBatchTags.h"
#include "core/xml/GmXml.h"
#include "core/xml/GmXmlWriter.h"
#include "core/batch/UnitBatchTypes.h"

void TBatchTagItem::Assign(const TBatchTagItem *source)
{
    if (!source || source == this)
        return;
    Tag = source->Tag;
    Value = source->Value;
}

TBatchTagList::TBatchTagList() = default;

TBatchTagList::~TBatchTagList()
{
    Clear();
}

TBatchTagItem *TBatchTagList::Add()
{
    FItems.push_back(std::make_unique<TBatchTagItem>());
    return FItems.back().get();
}

TBatchTagItem *TBatchTagList::Add(const QString &tag, const QString &value)
{
    TBatchTagItem *item = Add();
    item->Tag = tag;
    item->Value = value;
    return item;
}

void TBatchTagList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    FItems.erase(FItems.begin() + index);
}

TBatchTagItem *TBatchTagList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return FItems[size_t(index)].get();
}

void TBatchTagList::Clear()
{
    while (!FItems.empty())
        FItems.pop_back();
}

void TBatchTagList::Assign(const TBatchTagList *source)
{
    // Assigning a list to itself must stop here, since Clear would destroy the items before they
    // could be copied.
    if (!source || source == this)
        return;
    Clear();
    // One allocation serves all the copies; each item is then a new object, so later edits to
    // either list leave the other alone.
    FItems.reserve(source->FItems.size());
    for (const auto &item : source->FItems)
        Add()->Assign(item.get());
}

int TBatchTagList::IndexOfTag(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Tag == name)
            return int(i);
    return -1;
}

bool TBatchTagList::ContainsValue(const QString &text) const
{
    // Every string contains the empty text, so without this test a list with any item would match.
    if (text.isEmpty())
        return false;
    const QString upper = text.toUpper();
    for (const auto &item : FItems)
        if (item->Value.toUpper().contains(upper))
            return true;
    return false;
}

void TBatchTagList::WriteXml(TGmXmlWriter &writer) const
{
    writer.OpenElement("Tags");
    for (const auto &item : FItems) {
        // The element for an item and its name field are both called Tag, one nested in the other;
        // ReadXml relies on that nesting.
        writer.OpenElement("Tag");
        writer.AddString("Tag", item->Tag);
        writer.AddString("Value", item->Value);
        writer.CloseElement();
    }
    writer.CloseElement();
}

void TBatchTagList::ReadXml(const TGmXmlNodeList &nodes)
{
    const TGmXmlNode *tags = nodes.FindByName(QStringLiteral("Tags"));
    Clear();
    for (const TGmXmlNode *tag : tags->Children()) {
        TBatchTagItem *item = Add();
        item->Tag = tag->Children().FindByName(QStringLiteral("Tag"))->GetAsString();
        item->Value = tag->Children().FindByName(QStringLiteral("Value"))->GetAsString();
    }
}

void TBatchTagList::LoadFromFile(const QString &fileName)
{
    TGmXML doc;
    doc.LoadFromFile(fileName);
    ReadXml(doc.Nodes());
}

void TBatchTagList::SaveToFile(const QString &fileName) const
{
    TGmXmlWriter writer;
    WriteXml(writer);
    writer.SaveToFile(fileName);
}
