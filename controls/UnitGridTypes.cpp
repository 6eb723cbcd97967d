/*
 * Measures and draws cell text with the canvas's own font and brush, and supplies the beep, tick
 * count, screen and date through replaceable functions. The static functions ask the one shared
 * TGridHooks first and fall back to Qt or the system clock when the function is unset.
 */
#include "controls/UnitGridTypes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <time.h>

void TCanvas::FillRect(const QRect &r) const
{
    if (Painter && !BrushClear)
        Painter->fillRect(r, BrushColor);
}

int TCanvas::TextWidth(const QString &s) const
{
    return QFontMetrics(Font.Font).horizontalAdvance(s);
}

int TCanvas::TextHeight(const QString &s) const
{
    return QFontMetrics(Font.Font).height();
}

void TCanvas::TextRect(const QRect &r, int x, int y, const QString &s) const
{
    if (!Painter)
        return;
    // Save and restore keep the clip, font and pen set here from leaking into later drawing.
    Painter->save();
    Painter->setClipRect(r, Qt::IntersectClip);
    if (!BrushClear)
        Painter->fillRect(r, BrushColor);
    Painter->setFont(Font.Font);
    Painter->setPen(Font.Color);
    // drawText takes the baseline, so the ascent is added to turn the top y into it.
    Painter->drawText(QPoint(x, y + QFontMetrics(Font.Font).ascent()), s);
    Painter->restore();
}

TGridHooks &TGridHooks::Instance()
{
    static TGridHooks hooks;
    return hooks;
}

void TGridHooks::DoBeep()
{
    if (Instance().Beep)
        Instance().Beep();
    else
        QApplication::beep();
}

std::uint32_t TGridHooks::GetTickCount()
{
    if (Instance().TickCount)
        return Instance().TickCount();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds cut to 32 bits: 12 s and 345678901 ns give 12345. The count wraps to zero after
    // about 49.7 days, so compare ticks by unsigned subtraction.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

QRect TGridHooks::GetScreenRect(const QWidget *near)
{
    if (Instance().ScreenRect)
        return Instance().ScreenRect(near);
    QScreen *screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QDate TGridHooks::GetToday()
{
    if (Instance().Today)
        return Instance().Today();
    return QDate::currentDate();
}
