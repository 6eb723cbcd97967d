#pragma once
// The band container at the top of the program's windows: each band holds
// one control, bands flow in rows (a band with Break starts a new one), and
// grippers are left to the bar's own rule unless ShowGripper is off, in which
// case no band shows one, not even on a single-band bar.
#include "controls/UnitGridTypes.h"
#include "controls/themes/UnitGraphicsColors.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class TVostCoolBar;

enum class TVostCoolBandMaximize { bmNone, bmClick, bmDblClick };
enum class TBorderStyle { bsNone, bsSingle };
enum class TEdgeStyle { esNone, esRaised, esLowered };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TEdgeBorder : unsigned { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = unsigned;

// Band style bits, as the bar's bands carry them.
enum TRebarBandStyle : unsigned {
    RBBS_BREAK = 0x0001,
    RBBS_FIXEDSIZE = 0x0002,
    RBBS_CHILDEDGE = 0x0004,
    RBBS_HIDDEN = 0x0008,
    RBBS_FIXEDBMP = 0x0020,
    RBBS_GRIPPERALWAYS = 0x0080,
    RBBS_NOGRIPPER = 0x0100,
};

class TVostCoolBand
{
public:
    explicit TVostCoolBand(TVostCoolBar *bar);
    ~TVostCoolBand();

    int Index() const;
    QString DisplayName() const { return FText; }

    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool Break() const { return FBreak; }
    void SetBreak(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    QWidget *Control() const { return FControl; }
    void SetControl(QWidget *value);
    bool FixedBackground() const { return FFixedBackground; }
    void SetFixedBackground(bool value);
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool value);
    bool HorizontalOnly() const { return FHorizontalOnly; }
    void SetHorizontalOnly(bool value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value);
    bool ParentBitmap() const { return FParentBitmap; }
    void SetParentBitmap(bool value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    QString Text() const { return FText; }
    void SetText(const QString &value);
    // False while the bar is vertical and the band is horizontal-only.
    bool Visible() const;
    void SetVisible(bool value);
    int Width() const { return FWidth; }
    void SetWidth(int value);

    // Colour stored in a form only when it is not the bar's.
    bool IsColorStored() const { return !FParentColor; }
    void Assign(const TVostCoolBand &source);

private:
    friend class TVostCoolBar;
    void Changed();

    TVostCoolBar *FBar;
    QImage FBitmap;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    bool FBreak = true;
    TColor FColor = clBtnFace;
    QPointer<QWidget> FControl;
    bool FFixedBackground = true;
    bool FFixedSize = false;
    bool FHorizontalOnly = false;
    int FImageIndex = -1;
    int FMinHeight = 25;
    int FMinWidth = 0;
    bool FParentBitmap = true;
    bool FParentColor = true;
    QString FText;
    bool FVisible = true;
    int FWidth = 40;
};

class TVostCoolBands
{
public:
    explicit TVostCoolBands(TVostCoolBar *bar) : FBar(bar) {}
    TVostCoolBand *Add();
    void Delete(int index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TVostCoolBand *Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    int IndexOf(const TVostCoolBand *band) const;
    // The band holding a control; nullptr when none does.
    TVostCoolBand *FindBand(const QWidget *control) const;
    void Assign(const TVostCoolBands &source);
    TVostCoolBar *Owner() const { return FBar; }

private:
    TVostCoolBar *FBar;
    std::vector<std::unique_ptr<TVostCoolBand>> FItems;
};

class TVostCoolBar : public QWidget
{
    Q_OBJECT
    friend class TVostCoolBand;
    friend class TVostCoolBands;

public:
    explicit TVostCoolBar(QWidget *parent = nullptr);
    ~TVostCoolBar() override;

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TBorderStyle BandBorderStyle() const { return FBandBorderStyle; }
    void SetBandBorderStyle(TBorderStyle value);
    TVostCoolBandMaximize BandMaximize() const { return FBandMaximize; }
    void SetBandMaximize(TVostCoolBandMaximize value);
    TVostCoolBands &Bands() { return FBands; }
    const TVostCoolBands &Bands() const { return FBands; }
    void SetBands(const TVostCoolBands &value) { FBands.Assign(value); }
    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);
    TEdgeStyle EdgeInner() const { return FEdgeInner; }
    void SetEdgeInner(TEdgeStyle value);
    TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
    void SetEdgeOuter(TEdgeStyle value);
    bool FixedOrder() const { return FFixedOrder; }
    void SetFixedOrder(bool value);
    bool FixedSize() const { return FFixedSize; }
    void SetFixedSize(bool value);
    bool ShowGripper() const { return FShowGripper; }
    void SetShowGripper(bool value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool value);

    // Reading from a form: nothing is rebuilt until Loaded.
    void BeginLoading();
    void Loaded();
    bool Loading() const { return FLoading; }

    // The style bits a band is inserted or updated with.
    unsigned BandStyle(const TVostCoolBand &band) const;
    // Whether the band shows a gripper under its style bits.
    bool GripperShown(const TVostCoolBand &band) const;
    // Where the band lies in the bar; empty while hidden.
    QRect BandRect(int index) const;
    // The header (gripper, image and caption) of a band.
    QRect BandHeaderRect(int index) const;

    // The common-controls version the band style depends on (major * 100 +
    // minor); 600 unless a test says otherwise.
    static int ComCtlVersion();
    static void SetComCtlVersion(int version);

    // Across its rows, the least room the bands take at their minimum widths,
    // with their headers and the bar's edges: below it a band is cut.
    int LeastWidth() const;

    int RecreateCount() const { return FRecreateCount; }
    int RebuildCount() const { return FRebuildCount; }

    TNotifyEvent OnChange;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void RecreateWnd();
    void RebuildBands();
    void UpdateBand(TVostCoolBand *band);
    void LayoutBands();
    int EdgeWidth(TEdgeBorder side) const;
    int HeaderWidth(const TVostCoolBand &band) const;
    void MaximizeBand(int index);
    QColor BandColour(const TVostCoolBand &band) const;

    TVostCoolBands FBands;
    TAlign FAlign = TAlign::alTop;
    bool FAutoSize = false;
    TBorderStyle FBandBorderStyle = TBorderStyle::bsSingle;
    TVostCoolBandMaximize FBandMaximize = TVostCoolBandMaximize::bmClick;
    QImage FBitmap;
    TColor FColor = clBtnFace;
    TEdgeBorders FEdgeBorders = ebLeft | ebTop | ebRight | ebBottom;
    TEdgeStyle FEdgeInner = TEdgeStyle::esRaised;
    TEdgeStyle FEdgeOuter = TEdgeStyle::esLowered;
    bool FFixedOrder = false;
    bool FFixedSize = false;
    bool FShowGripper = true;
    bool FShowText = true;
    bool FVertical = false;
    bool FLoading = false;
    bool FLayingOut = false;
    int FRecreateCount = 0;
    int FRebuildCount = 0;
    std::vector<QRect> FBandRects; // by band index
};
