#pragma once
// Shared set-up of the bar, button, tab and combo tests: a shown window with
// a fixed, unsmoothed font on a plain background, theme switching that is
// undone afterwards, and pixel helpers.
#include "controls/themes/UnitThemeServices.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <memory>

// Forces themes on or off; the outermost guard gives the choice back to the
// platform, inner ones restore what the outer one set.
struct TThemeGuard
{
    bool Previous;
    static int &Depth()
    {
        static int depth = 0;
        return depth;
    }
    explicit TThemeGuard(bool on) : Previous(ThemeServices().ThemesEnabled())
    {
        ++Depth();
        ThemeServices().SetThemesEnabled(on);
    }
    ~TThemeGuard()
    {
        if (--Depth() == 0)
            ThemeServices().ResetThemesEnabled();
        else
            ThemeServices().SetThemesEnabled(Previous);
    }
};

inline QFont TestFont(int pixelSize = 12)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The background colour of the test window, so "nothing drawn" is visible.
inline QColor TestBackground() { return QColor(200, 220, 240); }

struct TTestWindow
{
    std::unique_ptr<QWidget> Window;

    explicit TTestWindow(QSize size = QSize(300, 120))
    {
        Window = std::make_unique<QWidget>();
        Window->setFont(TestFont());
        QPalette pal = Window->palette();
        pal.setColor(QPalette::Window, TestBackground());
        Window->setPalette(pal);
        Window->setAutoFillBackground(true);
        Window->resize(size);
    }
    QWidget *operator->() const { return Window.get(); }
    QWidget *get() const { return Window.get(); }
    void Show()
    {
        Window->show();
        QApplication::setActiveWindow(Window.get());
        (void)QTest::qWaitForWindowExposed(Window.get());
        QApplication::processEvents();
    }
};

// What the window shows where `w` lies (parent background included).
inline QImage Grab(QWidget *w)
{
    QApplication::processEvents();
    QWidget *top = w->window();
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    return top->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// Bounding box of the pixels in which two images of one size differ.
inline QRect DiffBox(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Colours compared at 8 bits a channel, as pixels hold them.
inline bool SameColour(const QColor &a, const QColor &b) { return a.rgb() == b.rgb(); }

inline int CountColour(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) == c.rgb())
                ++n;
    return n;
}

// Counts paint events of one widget.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *w) { w->installEventFilter(this); }
    int Count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};
