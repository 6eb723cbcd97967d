#pragma once
// Base of everything placed on a report page: a rectangle in millimetres, a
// unique name, anchors, the batch column it shows, a selection state, and
// the virtual operations through which the page draws, hit-tests, saves,
// loads and lays it out.
//
// Items exist only on a page, which owns them: make one with
// TPage::CreateItem<T>() or through the class registry by class name
// (report files and the clipboard store that name). A concrete item class
// registers itself from its own unit:
//
//   class TPageItemShape : public TPageItem {
//   public:
//       explicit TPageItemShape(TPage &page);   // adds its properties, sorts
//       QString ClassName() const override { return QStringLiteral("TPageItemShape"); }
//       void Draw() override;
//   };
//   // in UnitPageItemShape.cpp, inside a named namespace:
//   const TPageItemRegistration<TPageItemShape> Registration(u"TPageItemShape");
#include "platform/UnitException.h"
#include "platform/UnitPersistent.h"
#include "platform/UnitResString.h"
#include "reports/pages/UnitProperty.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>

class TBatchItem;
class TGmXmlNodeList;
class TPage;
class TPageItem;

inline constexpr TResStringRec SItemNameInUse{30110, "SItemNameInUse", "Item name already in use."};
inline constexpr TResStringRec SClassNotFound{30111, "SClassNotFound", "Class %1 not found"};
inline constexpr TResStringRec SCannotAssignPageItem{
    30112, "SCannotAssignPageItem", "Cannot assign a %1 to a %2."};

// A page item class name that no unit registered.
class EClassNotFound : public Exception
{
public:
    using Exception::Exception;
};

// Anchor bits of the "Anchor" property.
enum : int { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// HitTest results: edge bands (OR-ed at corners) or the move area.
enum : std::uint8_t { HitLeft = 1, HitTop = 2, HitRight = 4, HitBottom = 8, HitInside = 16 };

class TPageItem : public TPersistent
{
public:
    // The base item: properties, not selected, appended to the page's items
    // by whoever made it (TPage::CreateItem, the registry).
    explicit TPageItem(TPage &page);
    ~TPageItem() override;
    TPageItem(const TPageItem &) = delete;
    TPageItem &operator=(const TPageItem &) = delete;

    // The registered class name, stored in report files.
    virtual QString ClassName() const { return QStringLiteral("TPageItem"); }

    TPage &Page() const { return *FPage; }
    TPropertyList &Properties() { return FProperties; }
    const TPropertyList &Properties() const { return FProperties; }

    bool Complete = false;
    bool Placing = false;      // being dragged out by the page editor
    double DragLeft = 0;       // Left and Top when a drag began
    double DragTop = 0;
    bool Selected() const { return FSelected; }
    int SelectionOrder() const { return FSelectionOrder; }
    // Selecting takes the page's selected count (this item included) as the
    // item's selection order.
    void SetSelected(bool value);

    // Property shortcuts.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    QString Name() const;
    int Anchor() const;
    int BatchColumnNumber() const;
    // A property that the item declared; raises EListError for a name it
    // does not have.
    TProperty &Property(const QString &name) const;

    // Another item: Complete and the values of properties of the same names.
    // Raises EConvertError for other sources.
    void Assign(const TPersistent &source) override;
    virtual void SaveToXml(TGmXmlNodeList &nodes) const;
    // keepUnique: the stored name is taken only when no other item of the
    // page has it; otherwise the generated name stays.
    virtual void LoadFromXml(const TGmXmlNodeList &nodes, bool keepUnique);
    // Draws on the page's canvas within its page rectangle. The base draws
    // the outline while Placing; every Draw marks the item complete.
    virtual void Draw();
    // Inverting handles round the item while it is selected.
    virtual void DrawSelection();
    // x, y in millimetres: right edge inside, bottom edge outside.
    virtual bool ContainsPoint(double x, double y) const;
    // x, y in pixels of the page's target; 0 outside (see HitLeft...).
    virtual std::uint8_t HitTest(int x, int y) const;
    virtual void ResetPages();
    virtual void CompletePage();

    // The batch of the page's batch range that the item shows, or null.
    TBatchItem *GetBatch() const;
    int GetBatchIndex() const;
    // Moves and sizes the item by its anchors when the page changes size.
    void Relayout(double oldWidth, double oldHeight, double newWidth, double newHeight);

protected:
    // ownProperties: how many properties the subclass adds, so that all of
    // them take one allocation.
    TPageItem(TPage &page, int ownProperties);
    // Sets "Name" to the page's next free name with this prefix, without
    // events; subclass constructors call it.
    void SetUniqueName(const QString &prefix);

private:
    TPage *FPage;
    TPropertyList FProperties;
    TProperty *FNameProperty = nullptr; // owned by FProperties
    bool FSelected = false;
    int FSelectionOrder = 0;
};

// ---------------------------------------------------------------------------
// Item classes by name.

using TPageItemFactory = std::function<TPageItem *(TPage &page)>;

// Registers (or replaces) the class of that name. Safe during static
// initialisation of any unit.
void RegisterPageItemClass(const QString &className, TPageItemFactory factory);
// True when a class of that name is registered.
bool IsPageItemClassRegistered(const QString &className);
// A new item of the named class on the page (appended). Raises
// EClassNotFound "Class %1 not found" for an unknown name.
TPageItem *CreatePageItem(const QString &className, TPage &page);
QStringList RegisteredPageItemClasses();

// Hands a new item to its page, which appends and owns it.
TPageItem *AdoptPageItem(TPage &page, std::unique_ptr<TPageItem> item);

// Registers T under a name during static initialisation of its unit.
template<class T>
struct TPageItemRegistration
{
    explicit TPageItemRegistration(QStringView className)
    {
        RegisterPageItemClass(className.toString(),
                              [](TPage &page) { return AdoptPageItem(page, std::make_unique<T>(page)); });
    }
};
