#pragma once
// The paint box that shows one page and does all mouse work on it: select
// (Ctrl toggles), move and size items by their handles, drag out new items,
// copy, cut and paste through the clipboard. Lengths stay millimetres; pixels
// become millimetres only through the page's own conversions.
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitProperty.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class TPageDesigner;

class TPageEditor : public QWidget
{
public:
    enum class TPlacementState { Idle, Armed, Dragging };

    explicit TPageEditor(QWidget *parent = nullptr);
    ~TPageEditor() override;

    TPage &Page() const { return *FPage; }
    // Values copied by name into every item placed (empty: class defaults).
    TPropertyList &NewItemValues() { return FNewItemValues; }
    TPageDesigner *Designer() const { return FDesigner; }
    void SetDesigner(TPageDesigner *designer) { FDesigner = designer; }

    bool ReadOnly = false;   // no press does anything (preview)
    bool SelectOnly = false; // presses select, nothing moves (dashboard)
    std::function<void()> OnSelectItem;
    std::function<void()> OnAddedItem;

    bool Grid() const { return FPage->Grid(); }
    void SetGrid(bool value);
    double GridSpacing() const { return FPage->GridSpacing(); }
    void SetGridSpacing(double value);

    // The next left press places an item of the registered class.
    void BeginPlacement(const QString &itemClass);
    void CancelPlacement();
    TPlacementState PlacementState() const { return FState; }

    void SelectItem(TPageItem *item);
    TPageItem *GetSelectedItem() const { return FPage->LastSelected(); }
    int GetSelectedCount() const { return FPage->SelectedCount(); }
    void CopySelection();
    void DeleteSelection();
    void CutSelection();
    bool CanPaste() const;
    // Raises what the page loader raises (an unknown item class); the items
    // pasted before it stay.
    void Paste();

    // The page with its aspect inside the client area less 50 pixels, at
    // (25, 25).
    TPixelRect GetPageRect() const;
    // Gives the page its rectangle for the current size.
    void UpdatePageRect();

    // Edge code of the selection at a pixel: one selected item's hit test,
    // 16 over any of several, 0 elsewhere.
    std::uint8_t HitTestSelection(int x, int y) const;
    static Qt::CursorShape CursorForEdges(std::uint8_t code, bool dragMode);
    std::uint8_t EdgeCode() const { return FEdgeCode; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void PaintSurround(QPainter &painter);
    void DragEdges(TPageItem &item, int x, int y);
    double SnapMm(double mm) const;
    void SetScreenCursor(Qt::CursorShape shape);

    std::unique_ptr<TPage> FPage;
    TPropertyList FNewItemValues;
    TPageDesigner *FDesigner = nullptr;
    TPlacementState FState = TPlacementState::Idle;
    QString FItemClass;
    TPageItem *FPlacedItem = nullptr;
    int FDownX = 0;
    int FDownY = 0;
    bool FMoved = false;
    bool FDragging = false;
    std::uint8_t FEdgeCode = 0;
    bool FScreenCursor = false;
};
