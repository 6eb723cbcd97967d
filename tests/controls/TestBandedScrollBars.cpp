// A scroll bar painted band by band looks exactly as the style paints it in
// one go, in every position and state, and a short one is painted as it is.
#include "controls/misc/UnitBandedScrollBars.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace TestBandedScrollBars {

QImage Shot(QScrollBar &bar, QImage::Format format)
{
    QImage image(bar.size(), format);
    image.fill(Qt::magenta);
    QPainter p(&image);
    bar.render(&p);
    return image;
}

TEST(BandedScrollBars, TheSamePixelsAsTheStyleInOneGo)
{
    struct TCase
    {
        const char *Name;
        Qt::Orientation Orientation;
        QSize Size;
        int Maximum, Page, Value;
        bool Enabled;
    };
    const TCase cases[] = {
        {"tall, long range, at the top", Qt::Vertical, QSize(14, 787), 100000, 44, 0, true},
        {"tall, long range, half way", Qt::Vertical, QSize(14, 787), 100000, 44, 50000, true},
        {"tall, big handle, at the end", Qt::Vertical, QSize(16, 700), 40, 600, 40, true},
        {"height not a whole number of bands", Qt::Vertical, QSize(15, 3 * TBandedScrollBarStyle::BandHeight + 7), 10, 5, 3, true},
        {"tall and disabled", Qt::Vertical, QSize(14, 500), 100, 10, 20, false},
        {"horizontal", Qt::Horizontal, QSize(600, 14), 100, 10, 70, true},
        {"shorter than a band", Qt::Vertical, QSize(14, TBandedScrollBarStyle::BandHeight - 4), 10, 2, 5, true},
    };
    auto set = [](QScrollBar &bar, const TCase &c) {
        bar.setOrientation(c.Orientation);
        bar.setRange(0, c.Maximum);
        bar.setPageStep(c.Page);
        bar.setValue(c.Value);
        bar.setEnabled(c.Enabled);
        bar.resize(c.Size);
    };
    auto expectSame = [](QScrollBar &plain, QScrollBar &banded) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const QImage want = Shot(plain, format), got = Shot(banded, format);
            ASSERT_EQ(got.size(), want.size());
            int differ = 0;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    differ += want.pixel(x, y) != got.pixel(x, y);
            EXPECT_EQ(differ, 0) << "format " << int(format);
            // Something was painted: the magenta ground is covered.
            EXPECT_NE(got.pixel(got.width() / 2, got.height() / 2), QColor(Qt::magenta).rgb());
        }
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QScrollBar plain(c.Orientation), banded(c.Orientation);
        set(plain, c);
        set(banded, c);
        PaintScrollBarInBands(banded);
        ASSERT_EQ(banded.style(), TBandedScrollBarStyle::Instance());
        ASSERT_NE(plain.style(), banded.style());
        expectSame(plain, banded);
    }
    // One bar taken through every case, twice over (the second time from
    // the kept pictures, as many as fit): never a picture of another state.
    QScrollBar plain, banded;
    PaintScrollBarInBands(banded);
    for (int round = 0; round < 2; ++round)
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (round ? ", again" : ""));
            set(plain, c);
            set(banded, c);
            expectSame(plain, banded);
        }
    // A palette of another colour is another picture.
    QPalette red = banded.palette();
    red.setColor(QPalette::Button, Qt::red);
    red.setColor(QPalette::Window, Qt::red);
    plain.setPalette(red);
    banded.setPalette(red);
    expectSame(plain, banded);
}

TEST(BandedScrollBars, BothBarsOfAnAreaAndNothingElse)
{
    QScrollArea area;
    auto *inside = new QWidget;
    area.setWidget(inside);
    PaintScrollBarsInBands(area);
    EXPECT_EQ(area.verticalScrollBar()->style(), TBandedScrollBarStyle::Instance());
    EXPECT_EQ(area.horizontalScrollBar()->style(), TBandedScrollBarStyle::Instance());
    EXPECT_NE(area.style(), TBandedScrollBarStyle::Instance());
    EXPECT_NE(inside->style(), TBandedScrollBarStyle::Instance());
    // Done twice, the bars keep the one style.
    PaintScrollBarsInBands(area);
    EXPECT_EQ(area.verticalScrollBar()->style(), TBandedScrollBarStyle::Instance());
}

} // namespace TestBandedScrollBars
