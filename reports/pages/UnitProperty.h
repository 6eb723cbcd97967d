#pragma once
// Named, typed settings of pages and page items. Report files (one element
// per property), the property grid and the drawing code all read them by
// name, so a setting exists once.
//
//   TProperty *p = list.Add(u"Left"_s, pkLength, 0.0);
//   p->SetCaption(PropertyCaption(p->Name()));
//   p->OnValidate = [](TProperty &, QVariant &v) { ... };   // may change or refuse
//
// What does not change from one item to the next (name, caption, kind,
// choices, editor) is a TPropertyInfo that the properties made alike share:
// an item class describes its settings once and each item's property holds
// a pointer to the description and its own value, so that a page of many
// items stays small. Changing a shared description through one property
// gives that property a description of its own.
//
// The values of a list's properties sit together in one block that copies
// of the list share until one of them writes (copy on write): copying the
// properties of an item whose copy changes nothing (most items of a laid-out
// page) costs a reference, and a write to one copy reaches neither its
// source nor the other copies.
//
// SetValue is the one way to change a value with events: validate (unless
// Loading: the description's check, OnValidate, the list's OnValidateValue),
// store, mark the list Modified, decode a picture, OnChanged, then the list's
// OnChange.
#include "platform/UnitPersistent.h"
#include "platform/UnitResString.h"

#include <QAtomicInt>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TGmXmlNode;
class TGmXmlNodeList;
class TPropertyForm;
class TProperty;
class TPropertyList;
class TVostGraphic;

inline constexpr TResStringRec SCannotAssignPropertyList{
    30100, "SCannotAssignPropertyList", "Cannot assign object to property list"};
inline constexpr TResStringRec SExpectingPropertyList{30101, "SExpectingPropertyList", "Expecting property list"};
inline constexpr TResStringRec SCannotAssignProperty{
    30102, "SCannotAssignProperty", "Cannot assign object to property."};
inline constexpr TResStringRec SCannotCopyPropertyValue{
    30103, "SCannotCopyPropertyValue", "Cannot copy value to property."};
inline constexpr TResStringRec SPropertyElementDamaged{
    30104, "SPropertyElementDamaged", "The element \"%1\" cannot be read: %2"};

// What a value means, how it goes to XML and which editor the grid offers.
// Stored in report files through the values written, so the numbers are fixed.
enum TPropertyKind : std::uint8_t {
    pkLength = 0,      // real, millimetres
    pkLongLength = 1,  // real, millimetres, shown in the large report unit
    pkInteger = 2,
    pkBoolean = 3,
    pkString = 4,
    pkList = 5,        // 0-based index into Options
    pkColor = 6,       // Windows colour 0x00BBGGRR
    pkBrushStyle = 7,  // 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 fdiagonal, 5 bdiagonal, 6 cross, 7 diagcross
    pkPenStyle = 8,    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear, 6 inside frame
    pkGraphic = 9,     // picture text (kind byte + file bytes), one byte per character
    pkMemoText = 10,
    pkExpression = 11,
    pkFontName = 12,
    pkAnchors = 13,    // 1 left, 2 top, 4 right, 8 bottom
};

// The modal editor of one property (anchors, memo text, expressions). Each
// exists once and is made on first use, so that a property only names it.
using TPropertyFormGetter = TPropertyForm *(*)();

// An event of a property: most properties have none, so one that is not set
// costs a pointer rather than a whole std::function in every property.
template<class Signature>
class TPropertyEvent
{
public:
    using TFunction = std::function<Signature>;
    TPropertyEvent() = default;
    TPropertyEvent(const TPropertyEvent &other) : FFunction(other.FFunction ? std::make_unique<TFunction>(*other.FFunction) : nullptr) {}
    TPropertyEvent &operator=(const TPropertyEvent &other)
    {
        if (this != &other)
            FFunction = other.FFunction ? std::make_unique<TFunction>(*other.FFunction) : nullptr;
        return *this;
    }
    TPropertyEvent &operator=(std::nullptr_t)
    {
        FFunction.reset();
        return *this;
    }
    template<class F>
        requires(!std::is_same_v<std::decay_t<F>, TPropertyEvent> && std::is_constructible_v<TFunction, F &&>)
    TPropertyEvent &operator=(F &&function)
    {
        TFunction f(std::forward<F>(function));
        FFunction = f ? std::make_unique<TFunction>(std::move(f)) : nullptr;
        return *this;
    }
    explicit operator bool() const { return FFunction != nullptr; }
    template<class... A>
    void operator()(A &&...args) const
    {
        (*FFunction)(std::forward<A>(args)...);
    }

private:
    std::unique_ptr<TFunction> FFunction;
};

// The getters' conversions, for values such as the old value of OnChanged.
int VariantAsInteger(const QVariant &value);
double VariantAsFloat(const QVariant &value);

// The description of a property, shared by the properties made alike.
struct TPropertyInfo : QSharedData
{
    QString Name;    // element name and lookup key, compared exactly
    QString Caption; // shown in the property grid
    TPropertyKind Kind = pkLength;
    bool AllowTextEdit = false; // with an editor form: the value may also be typed
    TPropertyFormGetter EditorForm = nullptr;
    QStringList Options; // pkList: the choices in value order
    // A check every property of this description makes of a new value before
    // its own OnValidate (not while loading): may change or refuse it.
    void (*Validate)(TProperty &sender, QVariant &value) = nullptr;
};
using TPropertyInfoRef = QSharedDataPointer<TPropertyInfo>;

// A description made once, for an item class to hand to each of its items.
TPropertyInfoRef MakePropertyInfo(const QString &name, TPropertyKind kind, const QString &caption,
                                  const QStringList &options = {}, TPropertyFormGetter editor = nullptr,
                                  bool allowTextEdit = false);

class TProperty final : public TPersistent
{
public:
    using TValidateEvent = TPropertyEvent<void(TProperty &sender, QVariant &value)>;
    using TChangedEvent = TPropertyEvent<void(TProperty &sender, const QVariant &oldValue)>;

    explicit TProperty(TPropertyList &owner);
    ~TProperty() override;
    TProperty(const TProperty &) = delete;
    TProperty &operator=(const TProperty &) = delete;

    TPropertyList &Owner() const { return *FOwner; }

    const QString &Name() const { return FInfo->Name; }
    const QString &Caption() const { return FInfo->Caption; }
    TPropertyKind Kind() const { return FInfo->Kind; }
    const QStringList &Options() const { return FInfo->Options; }
    TPropertyFormGetter EditorForm() const { return FInfo->EditorForm; }
    bool AllowTextEdit() const { return FInfo->AllowTextEdit; }
    const TPropertyInfoRef &Info() const { return FInfo; }
    // Each gives this property a description of its own when it shares one.
    void SetName(const QString &name);
    void SetCaption(const QString &caption);
    void SetKind(TPropertyKind kind);
    void SetOptions(const QStringList &options);
    void SetEditorForm(TPropertyFormGetter editor);
    void SetAllowTextEdit(bool value);
    void SetInfo(const TPropertyInfoRef &info);

    TValidateEvent OnValidate;
    TChangedEvent OnChanged;

    // Valid until a value of the list is next written.
    const QVariant &Value() const;
    bool Loading() const { return FLoading; }
    bool GraphicDecoded() const { return FGraphicDecoded; }

    // Raises whatever OnValidate raises; then nothing has changed.
    void SetValue(const QVariant &value);
    void SetAsString(const QString &value);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsColor(int value);
    void SetAsBrushStyle(std::uint8_t value);
    void SetAsPenStyle(std::uint8_t value);
    void SetGraphic(const TVostGraphic &picture);

    // Never raise: a value that does not convert reads as '', 0, 0.0 or False.
    // Texts convert to numbers with the user's decimal separator (or ".").
    QString GetAsString() const;
    int GetAsInteger() const;
    double GetAsFloat() const;
    bool GetAsBoolean() const;
    int GetAsColor() const;
    int GetAsBrushStyle() const;
    int GetAsPenStyle() const;
    bool IsEmpty() const;

    // The picture of a pkGraphic property, decoded on first use and owned by
    // the property. A picture whose bytes do not decode raises once (from
    // the decode); afterwards the holder stays empty.
    TVostGraphic *GetGraphic();
    const TVostGraphic *Graphic() const { return FGraphic.get(); }
    void DecodeGraphic();

    // Name, caption, kind, options, editor and value; no events.
    void Assign(const TPersistent &source) override;
    // The value (and a decoded picture) only; no events, Modified unchanged.
    void CopyValue(const TPersistent &source);
    void SaveToXml(TGmXmlNodeList &nodes) const;
    // A missing element leaves the value; unreadable text reads as 0, False
    // or ''. Only a picture property fires events (it loads through SetValue).
    void LoadFromXml(const TGmXmlNodeList &nodes);
    // The same from the element found for this property.
    void LoadFromNode(const TGmXmlNode &node);

private:
    friend class TPropertyList;
    class TLoadingGuard;
    TProperty(TPropertyList &owner, const TPropertyInfoRef &info, const QVariant &value);
    void CopyPictureFrom(const TProperty &source);
    void CopyValueFrom(const TProperty &source);
    void Stored();
    // The value to write: the list's block is made its own first.
    QVariant &WritableValue();

    TPropertyList *FOwner;
    TPropertyInfoRef FInfo;
    int FSlot = 0; // the value's place in the list's block
    bool FLoading = false;
    bool FGraphicDecoded = false;
    std::unique_ptr<TVostGraphic> FGraphic;
};

class TPropertyList : public TPersistent
{
public:
    using TChangeEvent = std::function<void(TPropertyList &sender, int index)>;

    TPropertyList();
    ~TPropertyList() override;
    TPropertyList(const TPropertyList &) = delete;
    TPropertyList &operator=(const TPropertyList &) = delete;

    TChangeEvent OnChange;
    // After a value of the list is stored in any way (set, copied, loaded),
    // for owners that keep an index of a value; it may not refuse it.
    std::function<void(TProperty &sender)> OnValueStored;
    // A check of every value set in the list (not loaded or copied), after
    // the property's own: may change or refuse it. For owners that check one
    // of their properties against others, without an event in the property.
    std::function<void(TProperty &sender, QVariant &value)> OnValidateValue;
    bool Modified = false;

    void Clear();
    // A new empty property (kind 0, no value), appended.
    TProperty *Add();
    // A property made and given its first value without events: the common
    // way for pages and items to declare their settings.
    TProperty *Add(const QString &name, TPropertyKind kind, const QVariant &value,
                   const QStringList &options = {});
    // The same with a description made once for every item of a class.
    TProperty *Add(const TPropertyInfoRef &info, const QVariant &value);
    // Room for that many more properties in one allocation.
    void Reserve(int more);
    // Asks the processor to bring the list's memory in, for a caller that
    // will soon go through the properties of many lists in a row.
    void Prefetch() const;
    int IndexOfName(const QString &name) const;
    TProperty *FindProperty(const QString &name) const;
    // Raises EListError for an index outside the list.
    TProperty *GetItem(int index) const;
    TProperty *operator[](int index) const { return GetItem(index); }
    int Count() const { return static_cast<int>(FItems.size()); }
    int IndexOf(const TProperty *property) const;
    // By name, case-insensitively in the user's locale.
    void SortByName();

    // Deep copy of another list; the new properties have no events.
    void Assign(const TPersistent &source) override;
    // Values only, matched by name (position first), so both lists keep
    // their own events.
    void CopyValues(const TPersistent &source);
    void SaveToXml(TGmXmlNodeList &nodes) const;
    // Each property from the first element of its name, in whatever order
    // the elements come (a list holds each name once).
    void LoadFromXml(const TGmXmlNodeList &nodes);

private:
    friend class TProperty;
    // The values, in the order their properties were added (sorting moves
    // only the properties). Shared by copies of the list until one writes.
    struct alignas(QVariant) TValueBlock
    {
        QAtomicInt Ref;
        int Count = 0;
        int Capacity = 0;
        QVariant *Values() { return reinterpret_cast<QVariant *>(this + 1); }
    };
    static TValueBlock *NewValueBlock(int capacity);
    static void ReleaseValueBlock(TValueBlock *block);
    // The list's own block of that much room with the same values.
    void RelocateValues(int capacity);
    // A new value at the end of the list's own block; its place.
    int AppendValue(const QVariant &value);
    QVariant &WritableValue(int slot);
    // Whether the other list's values sit in the same places under the same
    // descriptions, so that its block can stand for this one's.
    bool SameValueLayout(const TPropertyList &other) const;
    // The descriptions or their order changed.
    void LayoutChanged() { FLayoutId = 0; }

    // The properties live in blocks the list owns, several to an allocation:
    // an item's settings sit together in memory and cost a few allocations
    // rather than one each. A property only ever leaves with its whole list.
    struct TBlockFree
    {
        void operator()(unsigned char *bytes) const;
    };
    using TBlock = std::unique_ptr<unsigned char[], TBlockFree>;
    // Puts the properties in this order of their present places.
    void ApplyOrder(const std::vector<int> &order);
    // The next slot, constructed from these arguments.
    template<class... A>
    TProperty *Emplace(A &&...args);
    std::vector<TProperty *> FItems;
    TBlock FFirstBlock;
    std::vector<TBlock> FBlocks; // after the first
    unsigned char *FNextSlot = nullptr;
    int FFreeInBlock = 0;
    TValueBlock *FValues = nullptr;
    // Lists of one item class, made alike and sorted once, have the same
    // descriptions with their values in the same places: such lists carry
    // the same number here (never 0), so that they are known as alike
    // without comparing their properties. 0 for any other list.
    quint64 FLayoutId = 0;
};

inline const QVariant &TProperty::Value() const { return FOwner->FValues->Values()[FSlot]; }
