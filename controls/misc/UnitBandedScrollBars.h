#pragma once
// Scroll bars painted in horizontal bands of a few dozen lines each.
//
// The raster engine splits a gradient or image fill of more than about a
// hundred lines across Qt's global thread pool and waits for it; the
// desktop style's scroll bar is such a fill from top to bottom, so each
// paint of a tall scroll bar wakes a dozen threads. On a busy machine those
// wake-ups cost more than the drawing. Painted band by band, each band into
// a small image of its own that is then copied in place, the same pixels
// come out on the painting thread alone.
//
// The bands of the last few pictures are kept: a bar shown again as it was
// (every viewer opening of a batch of as many readings shows its grid's bar
// at the top of the same range) is copied, not painted anew.
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>

#include <vector>

class QAbstractScrollArea;
class QScrollBar;

class TBandedScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Lines per band: fewer than the raster engine's threshold for
    // splitting a fill (two blocks of 64 lines less half a block).
    static constexpr int BandHeight = 64;

    TBandedScrollBarStyle();
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The one instance, made on first use and owned by the application.
    static TBandedScrollBarStyle *Instance();

    // Pictures kept at most.
    static constexpr int KeptPictures = 8;

private:
    // Everything the picture of a bar is drawn from.
    struct TPictureKey
    {
        const QWidget *Widget = nullptr;
        QSize Size;
        QStyle::State State;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        qint64 Palette = 0;
        QStyle::SubControls SubControls, ActiveSubControls;
        Qt::Orientation Orientation = Qt::Vertical;
        int Minimum = 0, Maximum = 0, Position = 0, Value = 0, SingleStep = 0, PageStep = 0;
        bool UpsideDown = false;
        QPainter::RenderHints Hints;
        bool operator==(const TPictureKey &) const = default;
    };
    struct TPicture
    {
        TPictureKey Key;
        QImage Image;
    };
    mutable std::vector<TPicture> FPictures; // most recently used last
};

// Both scroll bars an area has now.
void PaintScrollBarsInBands(QAbstractScrollArea &area);
void PaintScrollBarInBands(QScrollBar &bar);
