#pragma once
// One tile of the gauges dashboard: the gauge's name and picture, its
// connection state, and one row per batch of its linked file, green or red
// by whether the newest counted reading lies within that batch's limits.
// The dashboard fills the fields; the tile has no properties of its own.
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageItem.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class TFileItem;
class QPainter;

inline constexpr TResStringRec SClimatePrefix{30440, "SClimatePrefix", "Memo"};

class TPageItemClimate : public TPageItem
{
public:
    explicit TPageItemClimate(TPage &page);
    ~TPageItemClimate() override;
    QString ClassName() const override { return QStringLiteral("TPageItemClimate"); }

    int GaugeKey = 0;
    QString Title;  // right of the header band
    QString Footer; // centred in the footer band
    QImage GaugePicture;
    std::unique_ptr<TFileItem> FileItem; // never null; one row per batch
    bool Warning = false;
    QImage WarningIcon; // made by the constructor
    QImage StateIcon;
    std::uint32_t LastUpdate = 0; // tick of the latest data change
    void *Monitor = nullptr;      // the dashboard's; never touched here

    void Assign(const TPersistent &source) override;
    void Draw() override;
    void DrawSelection() override;

    // Whether the newest counted reading of each batch lies within its
    // applied limits (a batch without counted readings is within).
    static bool BatchWithinLimits(const class TBatchItem &batch);
};

// Fits a bw x bh picture into box keeping its aspect ratio, placed at an
// anchor (PlaceRectInAnchor); halves round to even.
TPixelRect FitBitmap(const TPixelRect &box, int bw, int bh, int anchor);
// Two bands of strips from c1 to c2 over the first 80 % of width, then to c3.
void DrawGradientBox(QPainter &canvas, int x, int y, int width, int height, const QColor &c1, const QColor &c2,
                     const QColor &c3);
