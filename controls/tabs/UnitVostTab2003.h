#pragma once
// A one-row strip of slanted tabs drawn from six small images, with a
// horizontal scroller shown when the tabs do not fit. It holds no pages: the
// owner switches its pages in OnChange.
#include "controls/UnitGridTypes.h"
#include "platform/UnitException.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <vector>

class TUpDown;

// A resource the program's own module should hold is missing.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};

using TChanging = std::function<void(QObject *Sender, int AChangeTo, bool &AAllow)>;

class TVostTab2003 : public QWidget
{
    Q_OBJECT

public:
    // Raises EResNotFound when a tab image resource is missing.
    explicit TVostTab2003(QWidget *parent = nullptr);
    ~TVostTab2003() override;

    const QStringList &Tabs() const { return FTabs; }
    // Copies the captions and shows the scroller when they no longer fit;
    // the owner repaints after refilling.
    void SetTabs(const QStringList &value);
    QStringList &TabsRef() { return FTabs; }
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int value);

    TUpDown *Scroller() const { return FScroller; }
    // Tab i's pitch: "W " + caption in the bold tab font, plus 2.
    int TabWidth(int index) const;
    // Left edge of tab i with the current scroll position; tabs before the
    // first one shown have none (-1).
    int TabLeft(int index) const;
    // The width that shows the widest tab drawn whole beside the scroller:
    // the least an owner should give the strip.
    int OneTabWidth() const;
    // The unselected tabs' face, made once when the strip is created.
    const QImage &BackgroundStrip() const { return FBackground; }
    // The tab image of a name ("TAB_START", "TAB_MID_SEL", ...).
    static QImage LoadTabImage(const QString &name);

    TChanging OnChanging;
    TNotifyEvent OnChange;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QFont TabFont() const;
    int TextWidth(const QFont &font, const QString &s) const;
    void DrawTab(QPainter &p, int x, int index, bool selected);
    // The scroller shown, placed and bounded for the captions and the width.
    void UpdateScroller();

    QStringList FTabs;
    int FTabIndex = -1;
    QImage FStart, FMid, FEnd, FStartSel, FMidSel, FEndSel; // red made transparent
    QImage FBackground;
    TUpDown *FScroller;
    // Widths of texts measured before, per font: every paint and click lays
    // the tabs out from their captions again.
    struct TMeasured
    {
        QFont Font;
        QHash<QString, int> Widths;
    };
    mutable std::vector<TMeasured> FMeasured;
};
