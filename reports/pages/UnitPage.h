#pragma once
// One page of a report template or of a laid-out report: its items in
// drawing order, its page properties, the target it is drawn into and the
// conversions between millimetres on the page and pixels on that target.
//
// To draw: SetCanvas(&painter), SetPageRect({left, top, right, bottom}),
// Draw(). Millimetres become pixels by truncation toward zero, so screen,
// printer, PDF and images share one rule.
#include "core/files/UnitReportPageIntf.h"
#include "platform/UnitException.h"
#include "platform/UnitPersistent.h"
#include "platform/UnitResString.h"
#include "reports/pages/UnitPageItem.h"
#include "reports/pages/UnitPageItemNames.h"
#include "reports/pages/UnitProperty.h"

#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class TBatchList;
class TGmXmlNodeList;

inline constexpr TResStringRec SCannotAssignPage{30120, "SCannotAssignPage", "Cannot assign object to Page object"};
inline constexpr TResStringRec SInvalidPageOrientation{
    30121, "SInvalidPageOrientation", "Invalid Page Orientation"};
inline constexpr TResStringRec SPageTypeOpening{30122, "SPageTypeOpening", "Opening Page"};
inline constexpr TResStringRec SPageTypeInner{30123, "SPageTypeInner", "Inner Page"};
inline constexpr TResStringRec SPageTypeClosing{30124, "SPageTypeClosing", "Closing Page"};
inline constexpr TResStringRec SOrientationDefault{30125, "SOrientationDefault", "Default"};
inline constexpr TResStringRec SOrientationPortrait{30126, "SOrientationPortrait", "Portrait"};
inline constexpr TResStringRec SOrientationLandscape{30127, "SOrientationLandscape", "Landscape"};
inline constexpr TResStringRec SAlignTopLeft{30130, "SAlignTopLeft", "Top Left"};
inline constexpr TResStringRec SAlignTopMiddle{30131, "SAlignTopMiddle", "Top Middle"};
inline constexpr TResStringRec SAlignTopRight{30132, "SAlignTopRight", "Top Right"};
inline constexpr TResStringRec SAlignMiddleLeft{30133, "SAlignMiddleLeft", "Middle Left"};
inline constexpr TResStringRec SAlignMiddleMiddle{30134, "SAlignMiddleMiddle", "Middle Middle"};
inline constexpr TResStringRec SAlignMiddleRight{30135, "SAlignMiddleRight", "Middle Right"};
inline constexpr TResStringRec SAlignBottomLeft{30136, "SAlignBottomLeft", "Bottom Left"};
inline constexpr TResStringRec SAlignBottomMiddle{30137, "SAlignBottomMiddle", "Bottom Middle"};
inline constexpr TResStringRec SAlignBottomRight{30138, "SAlignBottomRight", "Bottom Right"};
inline constexpr TResStringRec SFooterFont{30140, "SFooterFont", "Arial"};
inline constexpr TResStringRec SFooterTitle{30141, "SFooterTitle", "Vostrel Tessaly Software"};
inline constexpr TResStringRec SFooterAddress{30142, "SFooterAddress", "www.vostrel.com"};

// Invalid Page Orientation, and other page errors.
class EPageError : public Exception
{
public:
    using Exception::Exception;
};

// A pixel rectangle as the drawing targets count it: Right and Bottom are
// the first pixels past the page (a page 100 pixels wide at 0 has Right 100).
struct TPixelRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPixelRect &) const = default;
    static TPixelRect FromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

class TPage : public TPersistent, public IReportPage
{
public:
    // Page properties as stored: "PageType" 0 opening, 1 inner, 2 closing;
    // "PageOrientation" 0 the printer's, 1 portrait, 2 landscape;
    // "PaperSize" 0 Custom, 1 the printer's, 2..9 named sizes.
    TPage();
    ~TPage() override;
    TPage(const TPage &) = delete;
    TPage &operator=(const TPage &) = delete;

    // ---- Items, in drawing order ----
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside the list.
    TPageItem *GetItem(int index) const;
    TPageItem *operator[](int index) const { return GetItem(index); }
    // -1 for an item that is not on this page.
    int IndexOf(const TPageItem *item) const;
    template<class T>
    T *CreateItem()
    {
        auto item = std::make_unique<T>(*this);
        T *raw = item.get();
        Adopt(std::move(item));
        return raw;
    }
    // Appends an item made for this page; returns it.
    TPageItem *Adopt(std::unique_ptr<TPageItem> item);
    // Destroys the item (Modified).
    void Delete(int index);
    void Delete(TPageItem *item);
    // Takes an item out of the list without destroying it.
    std::unique_ptr<TPageItem> Extract(int index);
    // Moves an item to another place in the drawing order (Modified).
    void Move(int from, int to);
    // Destroys every item, the last first (Modified).
    void Clear();

    TPropertyList &Properties() { return FProperties; }
    const TPropertyList &Properties() const { return FProperties; }
    TProperty &Property(const QString &name) const;

    // ---- Drawing target ----
    QPainter *Canvas() const { return FCanvas; }
    void SetCanvas(QPainter *canvas) { FCanvas = canvas; }
    const TPixelRect &PageRect() const { return FPageRect; }
    void SetPageRect(const TPixelRect &rect) { FPageRect = rect; }

    // ---- State shared with layout, preview and designer ----
    TBatchList *BatchList = nullptr; // not owned
    int FirstBatchIndex = 0;
    int LastBatchIndex = 0;
    bool Snap = false;
    int PageNumber = 1;
    bool Modified = false;
    bool PlaceholderMode = false;
    bool Materialised = false;
    int TemplateIndex = -1;
    QString BaseFolder;
    bool Footer = true;
    bool FlashPhase = false;
    bool SizingPaper() const { return FSizingPaper; }

    bool Grid() const { return FGrid; }
    void SetGrid(bool value);
    double GridSpacing() const { return FGridSpacing; }
    // Values not above 0 are ignored.
    void SetGridSpacing(double value);

    // ---- Page properties ----
    double PageWidth() const override;
    double PageHeight() const override;
    int PageType() const;
    int PageOrientationValue() const;
    int PaperSize() const;
    int BatchColumnsPerPage() const;

    // ---- Copy and files ----
    // Copies page settings and values and recreates the source's items;
    // raises EConvertError for other sources.
    void Assign(const TPersistent &source) override;
    void SaveToXml(TGmXmlNodeList &nodes, bool selectedOnly) const;
    // Raises EClassNotFound for an item class nobody registered; the items
    // made before it stay.
    void LoadFromXml(const TGmXmlNodeList &nodes, bool clearFirst, bool selectNew);

    // ---- Drawing ----
    void Draw();
    void Draw(QPainter &painter, const QRect &rect) override;
    void DrawGrid();
    void DrawFooter();

    // ---- Layout ----
    void CompletePage();
    // While CompletePage runs: a number no other pass of any page has had,
    // for items that weigh up the whole page once per pass. 0 otherwise.
    quint64 CompletionPass() const { return FCompletionPass; }
    void ResetPages();
    bool AllComplete() const;
    // For passes over every item in turn (direction 1 or -1): asks for the
    // memory of the items a few places on from index.
    void PrefetchAhead(int index, int direction) const;

    // ---- Conversions ----
    int MmToPixelX(double x) const;
    int MmToPixelY(double y) const;
    double PixelToMmX(double px) const;
    double PixelToMmY(double py) const;
    TPixelRect MmRectToPixels(double left, double top, double width, double height) const;
    double PixelsPerInch() const;

    // ---- Designer ----
    int ItemAt(int x, int y) const;
    int SelectedCount() const;
    TPageItem *LastSelected() const;
    void SelectItem(TPageItem *item);
    void StoreDragOrigin();
    QString UniqueItemName(const QString &prefix) const;
    int IndexOfName(const QString &name) const;

    bool IsModified() const;
    void ClearModified();

    // 1 portrait or 2 landscape: "PageOrientation", else the printer's.
    int GetOrientation() const;
    void ApplyPaperSize();

private:
    friend class TPageItem;
    void PageSizeChanged(double oldWidth, double oldHeight);
    void OrientationChanged(int oldValue);
    // From the items: a name stored, a selection changed.
    void ItemNameStored(const TPageItem &item);
    void ItemSelectionChanged(const TPageItem &item, bool selected);
    bool MakingCopies() const { return FMakingCopies; }

    // The index, made again from the items when it is next asked for.
    TPageItemNames &Names() const;

    std::vector<std::unique_ptr<TPageItem>> FItems;
    mutable TPageItemNames FNames;
    // A copied page indexes its items only when asked: most copies (laid-out
    // pages) are never asked, and then cost no index at all.
    mutable bool FNamesStale = false;
    int FSelectedCount = 0;
    // Assign is making copies of another page's items: they take the
    // source's names at once, so none is given a name of its own first.
    bool FMakingCopies = false;
    quint64 FCompletionPass = 0;
    TPropertyList FProperties;
    QPainter *FCanvas = nullptr;
    TPixelRect FPageRect;
    bool FGrid = false;
    double FGridSpacing = 10.0;
    bool FSizingPaper = false;
};

QString PageTypeName(int index);
QString OrientationName(int index);
QString AlignmentName(int index);
inline constexpr int AlignmentCount = 9;
// A width by height rectangle placed inside bounds by alignment 0..8 (top
// left ... bottom right); the centred cases are 2*(w/2) by 2*(h/2). Another
// alignment leaves the result empty.
TPixelRect PlaceRectInAnchor(int alignment, const TPixelRect &bounds, int width, int height);
