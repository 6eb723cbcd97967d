#pragma once
// Panelwright's drawing surface: shows a start-up screen image enlarged to
// the control with its aspect kept, a pixel grid when the cells are large,
// and toggles pixels with the mouse: a press flips the pixel under it and a
// drag paints every pixel it passes with that new state.
#include <QWidget>

#include <functional>

namespace Panelwright {

class TScreenAspen;

class TScreenAspenEdit : public QWidget
{
public:
    // The pixel column and row just set.
    using TPixelChange = std::function<void(TScreenAspenEdit *sender, int ax, int ay)>;
    // Raised first on every press; clearing allowPixel stops the press from
    // toggling a pixel (and from starting a drag).
    using TAspenMouseDown = std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y,
                                               bool &allowPixel)>;
    using TMouseEvent = std::function<void(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)>;

    explicit TScreenAspenEdit(QWidget *parent = nullptr);

    TPixelChange OnPixelChange;
    TAspenMouseDown OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Not owned; may be null.
    void SetScreen(TScreenAspen *image);
    TScreenAspen *Screen() const { return FImage; }

    // Image column and row under control coordinates (may lie outside the image).
    int PixelX(int x) const;
    int PixelY(int y) const;

    // Size of the enlarged image, as of the last fit.
    int DrawnWidth() const { return FDW; }
    int DrawnHeight() const { return FDH; }
    bool CellsLarge() const;
    bool Drawing() const { return FDrawing; }
    // Recomputes the drawn size from the control's size.
    void Fit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool HasPixels() const;
    void RedrawPixel(int column, int row);
    int GridX(int i) const;
    int GridY(int j) const;

    TScreenAspen *FImage = nullptr;
    int FDW = 0;
    int FDH = 0;
    bool FPaintValue = false;
    bool FDrawing = false;
};

} // namespace Panelwright
