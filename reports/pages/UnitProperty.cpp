#include "reports/pages/UnitProperty.h"

#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "core/pictures/UnitVostGraphic.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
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
    return ok && std::isfinite(out);
}

// Reals become integers rounded halves to even, as variants convert them;
// what does not fit an integer does not convert.
bool FloatToInt(double v, int &out)
{
    if (!std::isfinite(v))
        return false;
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
        return UserLocale().toString(v.toDouble(), 'g', 15);
    case QMetaType::UChar:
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

TProperty::TProperty(TPropertyList &owner) : FOwner(&owner), FInfo(PropertyImpl::EmptyInfo()) {}
TProperty::~TProperty() = default;

void TProperty::Stored()
{
    if (FOwner->OnValueStored)
        FOwner->OnValueStored(*this);
}

void TProperty::SetValue(const QVariant &value)
{
    QVariant copy = value;
    FGraphicDecoded = false;
    if (!FLoading && OnValidate)
        OnValidate(*this, copy);
    QVariant oldValue = std::move(FValue);
    FValue = std::move(copy);
    Stored();
    FOwner->Modified = true;
    if (Kind() == pkGraphic && !FGraphicDecoded)
        DecodeGraphic();
    if (OnChanged)
        OnChanged(*this, oldValue);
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
    SetAsString(QString::fromLatin1(picture.SaveToText()));
}

QString TProperty::GetAsString() const { return PropertyImpl::ToText(FValue); }

int TProperty::GetAsInteger() const { return VariantAsInteger(FValue); }
double TProperty::GetAsFloat() const { return VariantAsFloat(FValue); }

bool TProperty::GetAsBoolean() const
{
    if (FValue.typeId() == QMetaType::Bool)
        return FValue.toBool();
    if (FValue.typeId() == QMetaType::QString) {
        const QString t = FValue.toString().trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
    }
    double v = 0;
    return PropertyImpl::ToFloat(FValue, v) && v != 0;
}

int TProperty::GetAsColor() const { return GetAsInteger(); }
int TProperty::GetAsBrushStyle() const { return GetAsInteger(); }
int TProperty::GetAsPenStyle() const { return GetAsInteger(); }

bool TProperty::IsEmpty() const { return !FValue.isValid() || FValue.isNull(); }

TVostGraphic *TProperty::GetGraphic()
{
    if (!FGraphicDecoded)
        DecodeGraphic();
    return FGraphic.get();
}

void TProperty::DecodeGraphic()
{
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
    FInfo = src->FInfo;
    FValue = src->FValue;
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

void TProperty::CopyValueFrom(const TProperty &source)
{
    TLoadingGuard loading(*this);
    FValue = source.FValue;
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
    default:
        node->SetAsInteger(GetAsInteger());
        break;
    }
}

void TProperty::LoadFromXml(const TGmXmlNodeList &nodes)
{
    const TGmXmlNode *node = nodes.FindByName(Name());
    if (node->IsMissing())
        return;
    TLoadingGuard loading(*this);
    switch (Kind()) {
    case pkLength:
    case pkLongLength:
        FValue = QVariant(node->GetAsFloat());
        break;
    case pkBoolean:
        FValue = QVariant(node->GetAsBoolean());
        break;
    case pkString:
    case pkMemoText:
    case pkExpression:
    case pkFontName:
        FValue = QVariant(node->GetAsString());
        break;
    case pkGraphic:
        try {
            SetAsString(QString::fromLatin1(DecodeGraphicText(node->Text())));
        } catch (const Exception &e) {
            throw EInvalidGraphic(LoadResStringCached(SPropertyElementDamaged).arg(Name(), e.Message()));
        }
        break;
    default: {
        const qint64 n = node->GetAsInteger();
        const bool fits = n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        FValue = QVariant(fits ? static_cast<int>(n) : 0);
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

void TPropertyList::TBlockFree::operator()(unsigned char *bytes) const
{
    ::operator delete[](bytes, std::align_val_t(alignof(TProperty)));
}

TPropertyList::TPropertyList() { FItems.reserve(PropertyImpl::BlockSize); }
TPropertyList::~TPropertyList() { Clear(); }

void TPropertyList::Clear()
{
    for (TProperty *p : FItems)
        p->~TProperty();
    FItems.clear();
    FBlocks.clear();
    FNextSlot = nullptr;
    FFreeInBlock = 0;
}

void TPropertyList::Reserve(int more)
{
    if (more <= FFreeInBlock)
        return;
    FItems.reserve(FItems.size() + static_cast<std::size_t>(more));
    // Not zeroed: each slot is constructed when it is taken. What is left of
    // the current block stays unused.
    FBlocks.reserve(FBlocks.size() + 1);
    FBlocks.emplace_back(static_cast<unsigned char *>(
        ::operator new[](static_cast<std::size_t>(more) * sizeof(TProperty), std::align_val_t(alignof(TProperty)))));
    FNextSlot = FBlocks.back().get();
    FFreeInBlock = more;
}

TProperty *TPropertyList::Add()
{
    if (FFreeInBlock == 0)
        Reserve(PropertyImpl::BlockSize);
    if (FItems.size() == FItems.capacity()) // before the slot is used: push_back cannot fail after
        FItems.reserve(FItems.capacity() * 2 + 8);
    void *slot = FNextSlot;
    FItems.push_back(new (slot) TProperty(*this));
    FNextSlot += sizeof(TProperty);
    --FFreeInBlock;
    return FItems.back();
}

TProperty *TPropertyList::Add(const QString &name, TPropertyKind kind, const QVariant &value,
                              const QStringList &options)
{
    TProperty *p = Add();
    p->FInfo = MakePropertyInfo(name, kind, QString(), options);
    p->FValue = value; // a default: no events, not a change
    return p;
}

TProperty *TPropertyList::Add(const TPropertyInfoRef &info, const QVariant &value)
{
    TProperty *p = Add();
    p->FInfo = info;
    p->FValue = value;
    return p;
}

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
    // hold the same names in the same order each time: the order found for a
    // list of names is kept (per thread, for the current locale's collation)
    // and applied again without comparing.
    struct TSortCache
    {
        QLocale Locale;
        std::unique_ptr<QCollator> Collator;
        QHash<QStringList, std::vector<int>> Orders;
    };
    thread_local TSortCache cache;
    const QLocale locale;
    if (!cache.Collator || cache.Locale != locale) {
        cache.Locale = locale;
        cache.Collator = std::make_unique<QCollator>(locale);
        cache.Collator->setCaseSensitivity(Qt::CaseInsensitive);
        cache.Orders.clear();
    }
    QStringList names;
    names.reserve(static_cast<qsizetype>(FItems.size()));
    for (const auto &p : FItems)
        names << p->Name();
    auto found = cache.Orders.constFind(names);
    if (found == cache.Orders.cend()) {
        std::vector<int> order(FItems.size());
        std::iota(order.begin(), order.end(), 0);
        const QCollator &collator = *cache.Collator;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return collator.compare(FItems[static_cast<std::size_t>(a)]->Name(),
                                    FItems[static_cast<std::size_t>(b)]->Name()) < 0;
        });
        // Lists made by hand (not by an item class) could be of any names.
        if (cache.Orders.size() >= PropertyImpl::MaxSortOrders)
            cache.Orders.clear();
        found = cache.Orders.insert(names, std::move(order));
    }
    std::vector<TProperty *> sorted;
    sorted.reserve(FItems.size());
    for (const int i : *found)
        sorted.push_back(FItems[static_cast<std::size_t>(i)]);
    FItems.swap(sorted);
}

void TPropertyList::Assign(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TPropertyList *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotAssignPropertyList));
    if (src == this)
        return;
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
    for (const auto &p : FItems)
        p->LoadFromXml(nodes);
}
