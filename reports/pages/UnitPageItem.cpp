/*
 * Keeps one table of item classes by name and implements the base item that a page lays out, draws
 * and stores. An item holds its settings in a property list built from descriptions shared by all
 * items; the getters look values up there by name, and copies and files go through the same list.
 * Name changes are checked against the page and reported to it, and so are selection changes
 * reported, so an item needs its page throughout its life. Drawing and hit tests ask the page to
 * turn millimetres into pixels.
 */
#include "reports/pages/UnitPageItem.h"

#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitFormAnchor.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <mutex>

namespace PageItemImpl {

// Lock guards Classes; the four registry functions below hold it for each access.
struct TRegistry
{
    std::mutex Lock;
    QHash<QString, TPageItemFactory> Classes;
};

// Made on first use, so that units may register during static
// initialisation in any order.
TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

void NotNegative(TProperty &, QVariant &value)
{
    double v = 0;
    bool ok = false;
    v = value.toDouble(&ok);
    if (ok && v < 0)
        value = QVariant(0.0);
}

// The settings every item has, described once for all items.
struct TBaseInfos
{
    TPropertyInfoRef Left, Top, Width, Height, Name, Anchor, BatchColumnNumber;
};

const TBaseInfos &BaseInfos()
{
    static const TBaseInfos infos = [] {
        auto info = [](const QString &name, TPropertyKind kind, TPropertyFormGetter editor = nullptr) {
            return MakePropertyInfo(name, kind, PropertyCaption(name), {}, editor);
        };
        // A size is never negative, whichever item it belongs to.
        auto size = [&info](const QString &name) {
            TPropertyInfoRef made = info(name, pkLength);
            made->Validate = &NotNegative;
            return made;
        };
        return TBaseInfos{info(QStringLiteral("Left"), pkLength),
                          info(QStringLiteral("Top"), pkLength),
                          size(QStringLiteral("Width")),
                          size(QStringLiteral("Height")),
                          info(QStringLiteral("Name"), pkString),
                          info(QStringLiteral("Anchor"), pkAnchors, &AnchorEditorForm),
                          info(QStringLiteral("BatchColumnNumber"), pkInteger)};
    }();
    return infos;
}

// Equals the number of Add calls in the item constructor, which reserves this many places plus
// those the derived class asks for.
constexpr int BaseProperties = 7;


} // namespace PageItemImpl

// ---------------------------------------------------------------------------
// Registry

void RegisterPageItemClass(const QString &className, TPageItemFactory factory)
{
    auto &r = PageItemImpl::Registry();
    std::lock_guard guard(r.Lock);
    // A second registration under the same name replaces the first factory.
    r.Classes.insert(className, std::move(factory));
}

bool IsPageItemClassRegistered(const QString &className)
{
    auto &r = PageItemImpl::Registry();
    std::lock_guard guard(r.Lock);
    return r.Classes.contains(className);
}

TPageItem *CreatePageItem(const QString &className, TPage &page)
{
    // The factory is copied out under the lock and called after its release. The mutex is not
    // recursive, so a factory that used the registry itself would otherwise block.
    TPageItemFactory factory;
    {
        auto &r = PageItemImpl::Registry();
        std::lock_guard guard(r.Lock);
        factory = r.Classes.value(className);
    }
    if (!factory)
        throw EClassNotFound(LoadResStringCached(SClassNotFound).arg(className));
    return factory(page);
}

QStringList RegisteredPageItemClasses()
{
    auto &r = PageItemImpl::Registry();
    std::lock_guard guard(r.Lock);
    QStringList names = r.Classes.keys();
    // A hash gives its keys in no fixed order; sorting makes the list the same each time.
    names.sort();
    return names;
}

TPageItem *AdoptPageItem(TPage &page, std::unique_ptr<TPageItem> item) { return page.Adopt(std::move(item)); }

namespace PageItemImpl {
// The base class is stored in files too.
const TPageItemRegistration<TPageItem> Registration(u"TPageItem");
} // namespace PageItemImpl

// ---------------------------------------------------------------------------
// TPageItem

TPageItem::TPageItem(TPage &page) : TPageItem(page, 0) {}

// The callbacks are set after the Adds, so the starting name "PageItem" passes through neither the
// check nor the report to the page. They capture this, which ties them to this one object.
TPageItem::TPageItem(TPage &page, int ownProperties) : FPage(&page)
{
    const PageItemImpl::TBaseInfos &infos = PageItemImpl::BaseInfos();
    FProperties.Reserve(PageItemImpl::BaseProperties + std::max(0, ownProperties));
    FProperties.Add(infos.Left, 0.0);
    FProperties.Add(infos.Top, 0.0);
    FProperties.Add(infos.Width, 0.0);
    FProperties.Add(infos.Height, 0.0);
    TProperty *name = FProperties.Add(infos.Name, QStringLiteral("PageItem"));
    FProperties.Add(infos.Anchor, AnchorLeft | AnchorTop);
    FProperties.Add(infos.BatchColumnNumber, 1);

    FProperties.OnValidateValue = [this](TProperty &p, QVariant &value) {
        if (&p != FNameProperty)
            return;
        const int i = FPage->IndexOfName(value.toString());
        // Finding the item itself is no clash, so storing its present name again is allowed.
        if (i != -1 && FPage->GetItem(i) != this)
            throw Exception(LoadResStringCached(SItemNameInUse));
    };
    // Names reach the page's index however they are stored: set, copied or
    // read from a file; one set by hand is checked first.
    FNameProperty = name;
    FProperties.OnValueStored = [this](TProperty &p) {
        if (&p == FNameProperty)
            FPage->ItemNameStored(*this);
    };
}

TPageItem::~TPageItem() = default;

void TPageItem::SetUniqueName(const QString &prefix)
{
    // A copy takes its source's name next, which is the one that counts.
    if (FPage->MakingCopies())
        return;
    FNameProperty->SetAsString(FPage->UniqueItemName(prefix));
}

// The page is told only of a real change, and before FSelected takes the new value. Selecting an
// item that is already selected sends no notice but still renews its order from the page's current
// count.
void TPageItem::SetSelected(bool value)
{
    if (value != FSelected)
        FPage->ItemSelectionChanged(*this, value);
    FSelected = value;
    if (value)
        FSelectionOrder = FPage->SelectedCount();
}

double TPageItem::Left() const { return Property(QStringLiteral("Left")).GetAsFloat(); }
double TPageItem::Top() const { return Property(QStringLiteral("Top")).GetAsFloat(); }
double TPageItem::Width() const { return Property(QStringLiteral("Width")).GetAsFloat(); }
double TPageItem::Height() const { return Property(QStringLiteral("Height")).GetAsFloat(); }
QString TPageItem::Name() const { return FNameProperty->GetAsString(); }
int TPageItem::Anchor() const { return Property(QStringLiteral("Anchor")).GetAsInteger(); }
int TPageItem::BatchColumnNumber() const { return Property(QStringLiteral("BatchColumnNumber")).GetAsInteger(); }

// Raises instead of returning null, which is why the getters above can use the result unchecked.
TProperty &TPageItem::Property(const QString &name) const
{
    TProperty *p = FProperties.FindProperty(name);
    if (!p)
        throw EListError(QStringLiteral("Property \"%1\" not found").arg(name));
    return *p;
}

// Accepts an item of any class as the source. The values and Complete are copied; the page, the
// selection and the selection order stay this item's own.
void TPageItem::Assign(const TPersistent &source)
{
    const auto *src = dynamic_cast<const TPageItem *>(&source);
    if (!src)
        throw EConvertError(LoadResStringCached(SCannotAssignPageItem).arg(QStringLiteral("object"), ClassName()));
    Complete = src->Complete;
    FProperties.CopyValues(src->FProperties);
}

void TPageItem::SaveToXml(TGmXmlNodeList &nodes) const { FProperties.SaveToXml(nodes); }

void TPageItem::LoadFromXml(const TGmXmlNodeList &nodes, bool keepUnique)
{
    const QString generated = Name();
    FProperties.LoadFromXml(nodes);
    if (!keepUnique)
        return;
    const QString stored = Name();
    // The generated name goes back first, so that the lookup cannot find this item under the
    // stored name. An item made as "Text3" that loads "Text1" becomes "Text1" if that is free, and
    // stays "Text3" if another item has it.
    FNameProperty->SetAsString(generated);
    if (FPage->IndexOfName(stored) == -1)
        FNameProperty->SetAsString(stored);
}

void TPageItem::Draw()
{
    if (Placing) {
        if (QPainter *canvas = FPage->Canvas()) {
            canvas->save();
            // Width 0 is a cosmetic pen: one pixel wide whatever the painter's scale.
            canvas->setPen(QPen(Qt::black, 0, Qt::SolidLine));
            canvas->setBrush(Qt::NoBrush);
            DrawPixelRectangle(*canvas, FPage->MmRectToPixels(Left(), Top(), Width(), Height()));
            canvas->restore();
        }
    }
    // Set even when there is no canvas or nothing was drawn.
    Complete = true;
}

void TPageItem::DrawSelection()
{
    QPainter *canvas = FPage->Canvas();
    if (!FSelected || !canvas)
        return;
    const TPixelRect r = FPage->MmRectToPixels(Left(), Top(), Width(), Height());
    const int cx = r.Left + (r.Right - r.Left) / 2;
    const int cy = r.Top + (r.Bottom - r.Top) / 2;
    // Eight 6-pixel handles, at the corners and the middles of the edges, kept within the excluded
    // right and bottom edges. With Left 10 and Right 110 they start at x 10, 57 and 104, and the
    // last covers 104 to 109.
    const int corners[8][2] = {{r.Left, r.Top},          {cx - 3, r.Top},          {r.Right - 6, r.Top},
                               {r.Left, cy - 3},         {r.Right - 6, cy - 3},    {r.Left, r.Bottom - 6},
                               {cx - 3, r.Bottom - 6},   {r.Right - 6, r.Bottom - 6}};
    canvas->save();
    // Inverted pixels show on any background; not every paint engine can
    // invert (printers, PDF), but selections are only drawn on screen.
    canvas->setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const auto &c : corners)
        canvas->fillRect(QRect(c[0], c[1], 6, 6), Qt::black);
    canvas->restore();
}

// Works in millimetres. The right edge counts as inside and the bottom edge does not, so an item
// of height 0 contains no point.
bool TPageItem::ContainsPoint(double x, double y) const
{
    const double l = Left();
    const double t = Top();
    return l <= x && x <= l + Width() && t <= y && y < t + Height();
}

// Works in pixels and returns 0 outside the item. Within 6 pixels of an edge the flags add up: in
// a rectangle from 0,0 to 100,50 the point 3,3 gives HitLeft and HitTop, 50,3 gives HitTop alone
// and 50,25 gives HitInside. An item 12 pixels wide or less has no inside.
std::uint8_t TPageItem::HitTest(int x, int y) const
{
    const TPixelRect r = FPage->MmRectToPixels(Left(), Top(), Width(), Height());
    if (r.Left + 6 < x && x < r.Right - 6 && r.Top + 6 < y && y < r.Bottom - 6)
        return HitInside;
    std::uint8_t hit = 0;
    if (r.Left <= x && x <= r.Left + 6 && r.Top <= y && y <= r.Bottom)
        hit |= HitLeft;
    if (r.Right - 6 <= x && x <= r.Right && r.Top <= y && y <= r.Bottom)
        hit |= HitRight;
    if (r.Top <= y && y <= r.Top + 6 && r.Left <= x && x <= r.Right)
        hit |= HitTop;
    if (r.Bottom - 6 <= y && y <= r.Bottom && r.Left <= x && x <= r.Right)
        hit |= HitBottom;
    return hit;
}

// The base item has nothing to spread over several passes, so a single CompletePage or Draw
// finishes it until the next reset.
void TPageItem::ResetPages() { Complete = false; }
void TPageItem::CompletePage() { Complete = true; }

// Column numbers count from 1: with FirstBatchIndex 4, column 1 is batch 4 and column 3 is batch
// 6.
int TPageItem::GetBatchIndex() const { return BatchColumnNumber() + FPage->FirstBatchIndex - 1; }

// Null without a batch list or when the column falls outside it, as on a last page with fewer
// batches than columns; callers must check.
TBatchItem *TPageItem::GetBatch() const
{
    TBatchList *list = FPage->BatchList;
    if (!list)
        return nullptr;
    const int i = GetBatchIndex();
    if (i < 0 || i >= list->Count())
        return nullptr;
    return list->GetItem(i);
}

// An anchored right or bottom edge keeps its distance from the page edge. When the width goes from
// 210 to 297, an item at 10 with width 50 keeps its gap of 150, so its right edge moves from 60 to
// 147. Anchored right only, it moves to 97; anchored on both sides, it stays at 10 and grows to
// 137. With neither, it stays put.
void TPageItem::Relayout(double oldWidth, double oldHeight, double newWidth, double newHeight)
{
    const int a = Anchor();
    const double l = Left();
    const double t = Top();
    const double w = Width();
    const double h = Height();
    double right = l + w;
    double bottom = t + h;
    if (a & AnchorRight)
        right = newWidth - (oldWidth - right);
    const double left = (a & AnchorLeft) ? l : right - w;
    if (a & AnchorBottom)
        bottom = newHeight - (oldHeight - bottom);
    const double top = (a & AnchorTop) ? t : bottom - h;
    // Stored only after all the sums are done, since these calls overwrite the values the sums
    // start from.
    Property(QStringLiteral("Left")).SetAsFloat(left);
    Property(QStringLiteral("Top")).SetAsFloat(top);
    Property(QStringLiteral("Width")).SetAsFloat(right - left);
    Property(QStringLiteral("Height")).SetAsFloat(bottom - top);
}
