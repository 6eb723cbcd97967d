/*
 * Holds the named, typed values of a page item and moves them between objects, text and XML. A
 * TProperty has a reference to a description and a slot number; the value itself sits in a block
 * of QVariants held by its TPropertyList, and lists may share one block until one of them writes.
 * SetValue is the path of an edit: validate, store, mark modified, tell the handlers. Loads and
 * copies write to the slot and report through Stored, except a loaded picture, which goes through
 * SetValue with validation off. SortByName reorders the pointers to the properties and leaves
 * their slots alone.
 */
#include "reports/pages/UnitProperty.h"

#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/pictures/UnitVostGraphic.h"

#include <QCollator>
#include <QVarLengthArray>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace PropertyImpl {

// Orders of property lists kept for SortByName: far more than there are
// item classes.
constexpr qsizetype MaxSortOrders = 256;

// Without group separators a written number holds its decimal separator alone: 1234.5 becomes
// "1234,5" under German settings, not "1.234,5".
QLocale UserLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// A text as a number: the user's decimal separator first, then ".".
bool TextToFloat(const QString &text, double &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    out = UserLocale().toDouble(t, &ok);
    if (!ok)
        out = QLocale::c().toDouble(t, &ok);
    // The parser also accepts texts such as "inf" and "nan", so finiteness is checked apart from
    // ok.
    return ok && std::isfinite(out);
}

// Reals become integers rounded halves to even, as variants convert them;
// what does not fit an integer does not convert.
bool FloatToInt(double v, int &out)
{
    if (!std::isfinite(v))
        return false;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding: 2147483647.4 still converts, while 2147483647.5 rounds to 2147483648 and fails.
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(r);
    return true;
}

bool ToInt(const QVariant &v, int &out)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        out = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = v.toInt();
        return true;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(n);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToInt(v.toDouble(), out);
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        bool ok = false;
        // A plain integer is tried first. Other text may still be a real, so "1e3" becomes 1000 by
        // the second way and "abc" fails both.
        out = t.toInt(&ok);
        if (ok)
            return true;
        double d = 0;
        return TextToFloat(t, d) && FloatToInt(d, out);
    }
    default:
        return false;
    }
}

bool ToFloat(const QVariant &v, double &out)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        out = v.toBool() ? 1.0 : 0.0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        out = v.toDouble();
        return true;
    case QMetaType::QString:
        return TextToFloat(v.toString(), out);
    default:
        return false;
    }
}

QString ToText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 is written as
        // 0.3 and not as 0.30000000000000004.
        return UserLocale().toString(v.toDouble(), 'g', 15);
    case QMetaType::UChar:
        // Brush and pen styles are stored as uchar. They are written as digits, so 65 gives "65"
        // and not "A".
        return QString::number(v.value<uchar>());
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        return QString();
    }
}

} // namespace PropertyImpl

// What does not convert reads as 0, so a caller cannot tell it from a stored zero.
int VariantAsInteger(const QVariant &value)
{
    int v = 0;
    return PropertyImpl::ToInt(value, v) ? v : 0;
}

double VariantAsFloat(const QVariant &value)
{
    double v = 0;
    return PropertyImpl::ToFloat(value, v) ? v : 0.0;
}

// Loading is set for the span of a load, an assignment or a value copy, and
// reset on every way out.
class TProperty::TLoadingGuard
{
public:
    // The former state is kept, not assumed false, so a guard made inside the span of another does
    // not end the outer one.
    explicit TLoadingGuard(TProperty &p) : FP(p), FOld(p.FLoading) { p.FLoading = true; }
    ~TLoadingGuard() { FP.FLoading = FOld; }
    TLoadingGuard(const TLoadingGuard &) = delete;
    TLoadingGuard &operator=(const TLoadingGuard &) = delete;

private:
    TProperty &FP;
    bool FOld;
};

namespace PropertyImpl {

// The description of a property made empty: shared until one is set.
const TPropertyInfoRef &EmptyInfo()
{
    // This static reference keeps the count above one while a property holds the description too,
    // so a write through that property's FInfo makes a copy and the shared empty one stays empty.
    static const TPropertyInfoRef info(new TPropertyInfo);
    return info;
}

} // namespace PropertyImpl

TPropertyInfoRef MakePropertyInfo(const QString &name, TPropertyKind kind, const QString &caption,
                                  const QStringList &options, TPropertyFormGetter editor, bool allowTextEdit)
{
    TPropertyInfoRef info(new TPropertyInfo);
    info->Name = name;
    info->Caption = caption;
    info->Kind = kind;
    info->Options = options;
    info->EditorForm = editor;
    info->AllowTextEdit = allowTextEdit;
    return info;
}

// Takes the next slot of the list's value block, holding an invalid QVariant for now. The list
// destroys the value, not the property.
TProperty::TProperty(TPropertyList &owner)
    : FOwner(&owner), FInfo(PropertyImpl::EmptyInfo()), FSlot(owner.AppendValue(QVariant()))
{
}
TProperty::TProperty(TPropertyList &owner, const TPropertyInfoRef &info, const QVariant &value)
    : FOwner(&owner), FInfo(info), FSlot(owner.AppendValue(value))
{
}
TProperty::~TProperty() = default;

// The reference holds only until the list's values next move, which an append or a first write to
// a shared block can cause. Do not keep it across a handler call.
QVariant &TProperty::WritableValue() { return FOwner->WritableValue(FSlot); }

// As in the setters below, a shared description is copied before it is written, so other
// properties keep the old one. The list is told each time because its sorting and its layout
// comparison rest on names and descriptions.
void TProperty::SetName(const QString &name)
{
    FInfo->Name = name;
    FOwner->LayoutChanged();
}

void TProperty::SetCaption(const QString &caption)
{
    FInfo->Caption = caption;
    FOwner->LayoutChanged();
}

void TProperty::SetKind(TPropertyKind kind)
{
    FInfo->Kind = kind;
    FOwner->LayoutChanged();
}

void TProperty::SetOptions(const QStringList &options)
{
    FInfo->Options = options;
    FOwner->LayoutChanged();
}

void TProperty::SetEditorForm(TPropertyFormGetter editor)
{
    FInfo->EditorForm = editor;
    FOwner->LayoutChanged();
}

void TProperty::SetAllowTextEdit(bool value)
{
    FInfo->AllowTextEdit = value;
    FOwner->LayoutChanged();
}

void TProperty::SetInfo(const TPropertyInfoRef &info)
{
    FInfo = info;
    FOwner->LayoutChanged();
}

// Runs for loads and copies as well as for edits; OnChanged and the list's OnChange are raised by
// SetValue instead.
void TProperty::Stored()
{
    if (FOwner->OnValueStored)
        FOwner->OnValueStored(*this);
}

void TProperty::SetValue(const QVariant &value)
{
    // The validators are handed this copy, and it is what gets stored. They run before the slot is
    // touched, so one that raises leaves the old value in place; its picture is then merely
    // decoded again when next asked for.
    QVariant copy = value;
    FGraphicDecoded = false;
    if (!FLoading) {
        // Read through the const description: a write access would give this
        // property a description of its own.
        if (const auto validate = FInfo.constData()->Validate)
            validate(*this, copy);
        if (OnValidate)
            OnValidate(*this, copy);
        if (FOwner->OnValidateValue)
            FOwner->OnValidateValue(*this, copy);
    }
    QVariant &stored = WritableValue();
    // Moved out so that OnChanged can be given the value before this one. The reference to the
    // slot is not used after Stored, because a handler may cause the block to move.
    QVariant oldValue = std::move(stored);
    stored = std::move(copy);
    Stored();
    FOwner->Modified = true;
    // A handler called by Stored may have asked for the picture already, and the flag then spares
    // a second decoding. Damaged picture text raises here, when the value is stored but before the
    // change handlers have run.
    if (Kind() == pkGraphic && !FGraphicDecoded)
        DecodeGraphic();
    if (OnChanged)
        OnChanged(*this, oldValue);
    // IndexOf walks the list, so the index is worked out only when there is a handler to receive
    // it.
    if (FOwner->OnChange)
        FOwner->OnChange(*FOwner, FOwner->IndexOf(this));
}

void TProperty::SetAsString(const QString &value) { SetValue(QVariant(value)); }
void TProperty::SetAsInteger(int value) { SetValue(QVariant(value)); }
void TProperty::SetAsFloat(double value) { SetValue(QVariant(value)); }
void TProperty::SetAsBoolean(bool value) { SetValue(QVariant(value)); }
void TProperty::SetAsColor(int value) { SetValue(QVariant(value)); }
void TProperty::SetAsBrushStyle(std::uint8_t value) { SetValue(QVariant::fromValue<uchar>(value)); }
void TProperty::SetAsPenStyle(std::uint8_t value) { SetValue(QVariant::fromValue<uchar>(value)); }

void TProperty::SetGraphic(const TVostGraphic &picture)
{
    // The picture travels as text and is decoded from it again, so FGraphic is an object of this
    // property's own and not the caller's.
    SetAsString(QString::fromLatin1(picture.SaveToText()));
}

QString TProperty::GetAsString() const { return PropertyImpl::ToText(Value()); }

int TProperty::GetAsInteger() const { return VariantAsInteger(Value()); }
double TProperty::GetAsFloat() const { return VariantAsFloat(Value()); }

bool TProperty::GetAsBoolean() const
{
    const QVariant &value = Value();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
    }
    // Whatever is left counts by its number: "2" and -1 are true, while "0", "yes" and an invalid
    // value are false.
    double v = 0;
    return PropertyImpl::ToFloat(value, v) && v != 0;
}

int TProperty::GetAsColor() const { return GetAsInteger(); }
int TProperty::GetAsBrushStyle() const { return GetAsInteger(); }
int TProperty::GetAsPenStyle() const { return GetAsInteger(); }

bool TProperty::IsEmpty() const
{
    const QVariant &value = Value();
    return !value.isValid() || value.isNull();
}

TVostGraphic *TProperty::GetGraphic()
{
    // A value copied from a property that had not decoded its picture yet arrives as text only,
    // and its decoding falls to this call.
    if (!FGraphicDecoded)
        DecodeGraphic();
    return FGraphic.get();
}

void TProperty::DecodeGraphic()
{
    // Set before the attempt: bad text raises once, and later calls return the cleared picture
    // until a new value resets the flag.
    FGraphicDecoded = true;
    if (!FGraphic)
        FGraphic = std::make_unique<TVostGraphic>();
    try {
        FGraphic->LoadFromText(GetAsString().toLatin1());
    } catch (...) {
        FGraphic->Clear(); // no half-loaded picture stays behind
        throw;
    }
}

// A picture the source has already decoded is copied as an object, which saves decoding the same
// text again. Otherwise the flag stays off and GetGraphic decodes this property's own value on
// demand.
void TProperty::CopyPictureFrom(const TProperty &source)
{
    FGraphicDecoded = false;
    if (Kind() != pkGraphic || !source.FGraphicDecoded)
        return;
    FGraphicDecoded = true;
    if (source.FGraphic) {
        if (!FGraphic)
            FGraphic = std::make_unique<TVostGraphic>();
        FGraphic->Assign(*source.FGraphic);
    } else {
        FGraphic.reset();
    }
}

void TProperty::Assign(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TProperty *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotAssignProperty));
    TLoadingGuard loading(*this);
    // Description, value and picture are taken over without validation, without OnChanged and
    // without marking the list modified. The slot remains this property's own.
    FInfo = src->FInfo;
    FOwner->LayoutChanged();
    // Made writable first: the source may be of this list, whose block moves.
    QVariant &stored = WritableValue();
    stored = src->Value();
    CopyPictureFrom(*src);
    Stored();
}

void TProperty::CopyValue(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TProperty *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotCopyPropertyValue));
    CopyValueFrom(*src);
}

// Only the value and its picture are copied. Name, kind and options stay, so the two properties
// need not share a description.
void TProperty::CopyValueFrom(const TProperty &source)
{
    TLoadingGuard loading(*this);
    QVariant &stored = WritableValue();
    stored = source.Value();
    CopyPictureFrom(source);
    Stored();
}

void TProperty::SaveToXml(TGmXmlNodeList &nodes) const
{
    TGmXmlNode *node = nodes.AddElement(Name());
    switch (Kind()) {
    case pkLength:
    case pkLongLength:
        node->SetAsFloat(GetAsFloat());
        break;
    case pkBoolean:
        node->SetAsBoolean(GetAsBoolean());
        break;
    case pkString:
    case pkMemoText:
    case pkExpression:
    case pkFontName:
        node->SetAsString(GetAsString());
        break;
    case pkGraphic:
        node->SetAsString(EncodeGraphicText(GetAsString().toLatin1()));
        break;
    // Colours, styles, lists and the remaining kinds are written as integers; a value that does
    // not convert is written as 0.
    default:
        node->SetAsInteger(GetAsInteger());
        break;
    }
}

void TProperty::LoadFromXml(const TGmXmlNodeList &nodes)
{
    const TGmXmlNode *node = nodes.FindByName(Name());
    if (!node->IsMissing())
        LoadFromNode(*node);
}

void TProperty::LoadFromNode(const TGmXmlNode &element)
{
    const TGmXmlNode *node = &element;
    TLoadingGuard loading(*this);
    switch (Kind()) {
    case pkLength:
    case pkLongLength:
        WritableValue() = QVariant(node->GetAsFloat());
        break;
    case pkBoolean:
        WritableValue() = QVariant(node->GetAsBoolean());
        break;
    case pkString:
    case pkMemoText:
    case pkExpression:
    case pkFontName:
        WritableValue() = QVariant(node->GetAsString());
        break;
    case pkGraphic:
        try {
            // The one kind here that goes through SetValue, which decodes the picture at once, so
            // damaged data is reported together with the name of its element. The loading guard
            // keeps the validators out; the change handlers still run.
            SetAsString(QString::fromLatin1(DecodeGraphicText(node->Text())));
        } catch (const Exception &e) {
            throw EInvalidGraphic(LoadResStringCached(SPropertyElementDamaged).arg(Name(), e.Message()));
        }
        break;
    default: {
        const qint64 n = node->GetAsInteger();
        // A number outside the range of int loads as 0, so 3000000000 does not wrap round to a
        // negative value.
        const bool fits = n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        WritableValue() = QVariant(fits ? static_cast<int>(n) : 0);
        break;
    }
    }
    Stored();
}

// ---------------------------------------------------------------------------

namespace PropertyImpl {

// Eight properties to a block unless the list is told how many follow.
constexpr int BlockSize = 8;

} // namespace PropertyImpl

// Frees raw bytes and runs no destructor, so the properties in the block must have been destroyed
// before. The alignment has to be the one Reserve gave to operator new[].
void TPropertyList::TBlockFree::operator()(unsigned char *bytes) const
{
    ::operator delete[](bytes, std::align_val_t(alignof(TProperty)));
}

TPropertyList::TPropertyList() = default;
TPropertyList::~TPropertyList() { Clear(); }

void TPropertyList::Clear()
{
    // The properties were built by placement new in the blocks, so their destructors are called by
    // hand, and before the blocks are freed.
    for (TProperty *p : FItems)
        p->~TProperty();
    FItems.clear();
    FBlocks.clear();
    FFirstBlock.reset();
    FNextSlot = nullptr;
    FFreeInBlock = 0;
    // Gives up this list's hold on the values; another list sharing the block keeps them.
    ReleaseValueBlock(std::exchange(FValues, nullptr));
    FLayoutId = 0;
}

TPropertyList::TValueBlock *TPropertyList::NewValueBlock(int capacity)
{
    // One allocation holds the header and the room for the values. No QVariant exists there yet:
    // each is constructed when it is appended, and Count tells how many there are.
    void *bytes = ::operator new(sizeof(TValueBlock) + static_cast<std::size_t>(capacity) * sizeof(QVariant),
                                 std::align_val_t(alignof(TValueBlock)));
    auto *block = new (bytes) TValueBlock;
    block->Ref.storeRelaxed(1);
    block->Capacity = capacity;
    return block;
}

void TPropertyList::ReleaseValueBlock(TValueBlock *block)
{
    // deref returns false when the last holder lets go; only then are the constructed values
    // destroyed and the memory freed.
    if (!block || block->Ref.deref())
        return;
    QVariant *values = block->Values();
    for (int i = block->Count; i-- > 0;)
        values[i].~QVariant();
    block->~TValueBlock();
    ::operator delete(block, std::align_val_t(alignof(TValueBlock)));
}

void TPropertyList::RelocateValues(int capacity)
{
    // The values move when the list alone holds the block, else they are
    // copied and the other holders keep theirs.
    const bool shared = FValues->Ref.loadRelaxed() != 1;
    TValueBlock *block = NewValueBlock(std::max(capacity, FValues->Count));
    QVariant *from = FValues->Values();
    QVariant *to = block->Values();
    try {
        for (int i = 0; i < FValues->Count; ++i) {
            if (shared)
                new (to + i) QVariant(from[i]);
            else
                new (to + i) QVariant(std::move(from[i]));
            // Count follows each construction, so if a copy throws, the release below destroys
            // exactly the values made so far, and FValues still points to the old block.
            block->Count = i + 1;
        }
    } catch (...) {
        ReleaseValueBlock(block);
        throw;
    }
    ReleaseValueBlock(std::exchange(FValues, block));
}

int TPropertyList::AppendValue(const QVariant &value)
{
    // A new value needs a block that is this list's alone and has room. Growth doubles: 8 values
    // in a full block of 8 move to one of 16, while 3 values in a shared block are copied to one
    // of 8.
    if (!FValues)
        FValues = NewValueBlock(PropertyImpl::BlockSize);
    else if (FValues->Ref.loadRelaxed() != 1 || FValues->Count == FValues->Capacity)
        RelocateValues(std::max(FValues->Count * 2, PropertyImpl::BlockSize));
    const int slot = FValues->Count;
    new (FValues->Values() + slot) QVariant(value);
    FValues->Count = slot + 1;
    return slot;
}

QVariant &TPropertyList::WritableValue(int slot)
{
    // Copy on write: while another list holds the block, this list takes a copy first, so the
    // other does not see the write.
    if (FValues->Ref.loadRelaxed() != 1)
        RelocateValues(FValues->Capacity);
    return FValues->Values()[slot];
}

bool TPropertyList::SameValueLayout(const TPropertyList &other) const
{
    const int count = FValues ? FValues->Count : 0;
    const int otherCount = other.FValues ? other.FValues->Count : 0;
    if (count != otherCount || FItems.size() != other.FItems.size())
        return false;
    // SortByName gives the same id only to lists with the same descriptions in the same slots, so
    // equal ids settle it without a walk. An id of 0 means nothing is known and the properties are
    // compared in pairs.
    if (FLayoutId != 0 && FLayoutId == other.FLayoutId)
        return true;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const TProperty &a = *FItems[i];
        const TProperty &b = *other.FItems[i];
        // The slots must match because the whole block changes hands. Different description
        // objects will do as long as their names agree.
        if (a.FSlot != b.FSlot || (a.FInfo.constData() != b.FInfo.constData() && a.Name() != b.Name()))
            return false;
    }
    return true;
}

void TPropertyList::Prefetch() const
{
    if (FItems.empty())
        return;
    __builtin_prefetch(FItems.data());
    __builtin_prefetch(FValues);
    // The first block holds an item's properties as they were added (a
    // prefetch past its end does no harm: it never faults).
    const unsigned char *block = FFirstBlock.get();
    // The cap of 32 properties bounds the work for a long list; the step of 64 bytes below is the
    // usual size of a cache line.
    const std::size_t bytes = std::min(FItems.size(), std::size_t(32)) * sizeof(TProperty);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(block + at);
}

void TPropertyList::Reserve(int more)
{
    // Room for the values too, so that adding them moves nothing.
    if (!FValues)
        FValues = NewValueBlock(std::max(more, 1));
    else if (FValues->Capacity - FValues->Count < more)
        RelocateValues(FValues->Count + more);
    // Blocks are not enlarged, because FItems holds pointers to the properties inside them and
    // moving those would leave the pointers dangling. More room means another block.
    if (more <= FFreeInBlock)
        return;
    FItems.reserve(FItems.size() + static_cast<std::size_t>(more));
    // Not zeroed: each slot is constructed when it is taken. What is left of
    // the current block stays unused. An item's one block needs no list.
    if (FFirstBlock)
        FBlocks.reserve(FBlocks.size() + 1);
    TBlock block(static_cast<unsigned char *>(
        ::operator new[](static_cast<std::size_t>(more) * sizeof(TProperty), std::align_val_t(alignof(TProperty)))));
    FNextSlot = block.get();
    if (!FFirstBlock)
        FFirstBlock = std::move(block);
    else
        FBlocks.push_back(std::move(block));
    FFreeInBlock = more;
}

template<class... A>
TProperty *TPropertyList::Emplace(A &&...args)
{
    if (FFreeInBlock == 0)
        Reserve(PropertyImpl::BlockSize);
    if (FItems.size() == FItems.capacity()) // before the slot is used: push_back cannot fail after
        FItems.reserve(FItems.capacity() * 2 + 8);
    void *slot = FNextSlot;
    // The id of an earlier sort no longer describes a list with one more property.
    FLayoutId = 0;
    FItems.push_back(new (slot) TProperty(*this, std::forward<A>(args)...));
    // Advanced only once the constructor has succeeded; if it throws, the next call uses the same
    // slot again.
    FNextSlot += sizeof(TProperty);
    --FFreeInBlock;
    return FItems.back();
}

TProperty *TPropertyList::Add() { return Emplace(); }

TProperty *TPropertyList::Add(const QString &name, TPropertyKind kind, const QVariant &value,
                              const QStringList &options)
{
    TProperty *p = Add();
    p->FInfo = MakePropertyInfo(name, kind, QString(), options);
    p->WritableValue() = value; // a default: no events, not a change
    return p;
}

// The form for item classes: the description is shared and not made anew, which is what lets
// SortByName recognise the list and reuse its order.
TProperty *TPropertyList::Add(const TPropertyInfoRef &info, const QVariant &value)
{
    return Emplace(info, value);
}

// The comparison is exact, case included, and the first of two equal names is the one found.
int TPropertyList::IndexOfName(const QString &name) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name() == name)
            return static_cast<int>(i);
    return -1;
}

TProperty *TPropertyList::FindProperty(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)];
}

TProperty *TPropertyList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[static_cast<std::size_t>(index)];
}

int TPropertyList::IndexOf(const TProperty *property) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == property)
            return static_cast<int>(i);
    return -1;
}

void TPropertyList::SortByName()
{
    // Every item sorts its list once when made, and the items of one class
    // hold the same descriptions in the same order each time: the order found
    // for a list is kept (per thread, for the current locale's collation) and
    // applied again without comparing. Lists of the same descriptions are
    // known by the descriptions themselves (held, so that none is freed and
    // its address reused); other lists by their names.
    struct TInfoOrder
    {
        std::vector<TPropertyInfoRef> Infos;
        std::vector<int> Order;
        quint64 LayoutId = 0; // never reused, whatever the cache forgets
    };
    struct TSortCache
    {
        QLocale Locale;
        std::unique_ptr<QCollator> Collator;
        QHash<QStringList, std::vector<int>> Orders;
        std::vector<TInfoOrder> ByInfo;
        std::size_t LastHit = 0;
    };
    thread_local TSortCache cache;
    const QLocale locale;
    // Another locale may order the same names differently, so the kept orders go together with the
    // collator.
    if (!cache.Collator || cache.Locale != locale) {
        cache.Locale = locale;
        cache.Collator = std::make_unique<QCollator>(locale);
        cache.Collator->setCaseSensitivity(Qt::CaseInsensitive);
        cache.ByInfo.clear();
        cache.Orders.clear();
    }
    auto sameInfos = [this](const TInfoOrder &known) {
        if (known.Infos.size() != FItems.size())
            return false;
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (known.Infos[i].constData() != FItems[i]->FInfo.constData())
                return false;
        return true;
    };
    // Values in the order of their properties, as an item class adds them:
    // lists of one order of descriptions end sorted alike.
    bool inAddedOrder = true;
    // After an earlier sort the pointers may stand in another order than their slots. Such a list
    // gets no layout id, since the id promises that slots follow the order of the descriptions
    // before sorting.
    for (std::size_t i = 0; i < FItems.size() && inAddedOrder; ++i)
        inAddedOrder = FItems[i]->FSlot == static_cast<int>(i);
    // Atomic and shared, because the caches are per thread while an id has to be unique across all
    // threads. The first id given is 1, which leaves 0 for unknown.
    static std::atomic<quint64> layoutIds{0};
    const TInfoOrder *entry = nullptr;
    // The last entry used is tried first, which suits many items of one class made in a row. It
    // may lie past the end after the cache was cleared, hence the bound.
    if (cache.LastHit < cache.ByInfo.size() && sameInfos(cache.ByInfo[cache.LastHit])) {
        entry = &cache.ByInfo[cache.LastHit];
    } else {
        for (std::size_t k = 0; k < cache.ByInfo.size() && !entry; ++k)
            if (sameInfos(cache.ByInfo[k])) {
                entry = &cache.ByInfo[k];
                cache.LastHit = k;
            }
    }
    if (!entry) {
        QStringList names;
        names.reserve(static_cast<qsizetype>(FItems.size()));
        for (const auto &p : FItems)
            names << p->Name();
        auto found = cache.Orders.constFind(names);
        if (found == cache.Orders.cend()) {
            std::vector<int> made(FItems.size());
            std::iota(made.begin(), made.end(), 0);
            const QCollator &collator = *cache.Collator;
            // Stable, so names the collator takes as equal, such as two that differ only in case,
            // keep their order in the list.
            std::stable_sort(made.begin(), made.end(), [&](int a, int b) {
                return collator.compare(FItems[static_cast<std::size_t>(a)]->Name(),
                                        FItems[static_cast<std::size_t>(b)]->Name()) < 0;
            });
            // Lists made by hand (not by an item class) could be of any names.
            if (cache.Orders.size() >= PropertyImpl::MaxSortOrders) {
                cache.ByInfo.clear();
                cache.Orders.clear();
            }
            found = cache.Orders.insert(names, std::move(made));
        }
        // Only a list whose descriptions are all shared (held by a class for
        // its items) will be seen again; one made by hand is not kept.
        const bool shared = std::all_of(FItems.begin(), FItems.end(),
                                        [](const TProperty *p) { return p->FInfo->ref.loadRelaxed() > 1; });
        if (!shared) {
            ApplyOrder(*found);
            FLayoutId = 0;
            return;
        }
        if (cache.ByInfo.size() >= PropertyImpl::MaxSortOrders)
            cache.ByInfo.clear();
        TInfoOrder known;
        known.Infos.reserve(FItems.size());
        for (const auto &p : FItems)
            known.Infos.push_back(p->FInfo);
        known.Order = *found;
        known.LayoutId = ++layoutIds;
        cache.ByInfo.push_back(std::move(known));
        cache.LastHit = cache.ByInfo.size() - 1;
        entry = &cache.ByInfo.back();
    }
    ApplyOrder(entry->Order);
    FLayoutId = inAddedOrder ? entry->LayoutId : 0;
}

void TPropertyList::ApplyOrder(const std::vector<int> &order)
{
    thread_local std::vector<TProperty *> scratch;
    scratch.assign(FItems.begin(), FItems.end());
    // order[i] is the old place of the property that goes to place i: Width, Color, Style with the
    // order {1, 2, 0} become Color, Style, Width. Only pointers move, so each property keeps its
    // slot and value.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FItems[i] = scratch[static_cast<std::size_t>(order[i])];
}

void TPropertyList::Assign(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TPropertyList *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotAssignPropertyList));
    if (src == this)
        return;
    // Ends the life of this list's properties, so pointers to them held elsewhere become invalid.
    // The new ones are added in the source's present order and take their slots in that order,
    // whatever slots the source used.
    Clear();
    for (const auto &p : src->FItems)
        Add()->Assign(*p);
}

void TPropertyList::CopyValues(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TPropertyList *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SExpectingPropertyList));
    if (src == this)
        return;
    if (SameValueLayout(*src)) {
        // Every value has its counterpart in the same place: the source's
        // block stands for this list's until one of them writes.
        if (FValues != src->FValues) {
            // The source's block gains its reference before the old block is given up.
            if (src->FValues)
                src->FValues->Ref.ref();
            ReleaseValueBlock(std::exchange(FValues, src->FValues));
        }
        // Decoded pictures live in the properties and not in the value block, so they are copied
        // one by one. The handlers called by Stored find every value already in place.
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            TProperty &p = *FItems[i];
            TProperty::TLoadingGuard loading(p);
            p.CopyPictureFrom(*src->FItems[i]);
            p.Stored();
        }
        return;
    }
    // Lists of different layout are matched by name, with the same place tried before a search. A
    // property without a counterpart in the source keeps its value.
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        TProperty &p = *FItems[i];
        const TProperty *match = nullptr;
        // Lists of one item class share their descriptions, in one order.
        if (i < src->FItems.size() &&
            (src->FItems[i]->FInfo == p.FInfo || src->FItems[i]->Name() == p.Name()))
            match = src->FItems[i];
        else
            match = src->FindProperty(p.Name());
        if (match)
            p.CopyValueFrom(*match);
    }
}

void TPropertyList::SaveToXml(TGmXmlNodeList &nodes) const
{
    for (const auto &p : FItems)
        p->SaveToXml(nodes);
}

void TPropertyList::LoadFromXml(const TGmXmlNodeList &nodes)
{
    // The elements are matched to the properties in one pass in file order:
    // a file written from a list holds them in the list's order, so the
    // property after the last one matched is tried first. The first element
    // of a name is the one that counts (as a lookup by name finds it); the
    // properties then load in list order, as each would from its own lookup.
    const std::size_t n = FItems.size();
    QVarLengthArray<const TGmXmlNode *, 32> found(static_cast<qsizetype>(n), nullptr);
    std::size_t next = 0;
    for (const TGmXmlNode *node : nodes) {
        const QString &name = node->Name();
        std::size_t at = n;
        // With the list A, B, C and the elements A, B, B, C, the second B is not the expected C;
        // the walk finds it at 1, where an element is already kept, so it is ignored. next is 2
        // again and C matches at once.
        if (next < n && FItems[next]->Name() == name) {
            at = next;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (FItems[i]->Name() == name) {
                    at = i;
                    break;
                }
        }
        if (at == n)
            continue; // an element no property of this list has
        next = at + 1;
        if (!found[static_cast<qsizetype>(at)])
            found[static_cast<qsizetype>(at)] = node;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (const TGmXmlNode *node = found[static_cast<qsizetype>(i)])
            FItems[i]->LoadFromNode(*node);
}
