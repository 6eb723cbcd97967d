#pragma once
// Shared set-up of the grid tests: a shown, active window with a fixed font,
// and hooks that keep tests from beeping or waiting.
#include "controls/UnitGridTypes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

struct TGridTestWindow
{
    std::unique_ptr<QWidget> Window;
    QLineEdit *Other = nullptr; // another control to take the focus

    explicit TGridTestWindow(QWidget *grid, QSize size = QSize(400, 200))
    {
        Window = std::make_unique<QWidget>();
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(12);
        Window->setFont(f);
        auto *layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        Other = new QLineEdit(Window.get());
        layout->addWidget(Other);
        layout->addWidget(grid);
        Window->resize(size);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        (void)QTest::qWaitForWindowActive(Window.get());
        QApplication::processEvents();
    }
};

// Counts beeps instead of sounding them; fixes the tick count and date.
struct TGridHooksGuard
{
    int Beeps = 0;
    std::uint32_t Tick = 100000;
    TGridHooksGuard()
    {
        TGridHooks::Instance().Beep = [this] { ++Beeps; };
        TGridHooks::Instance().TickCount = [this] { return Tick; };
        TGridHooks::Instance().Today = [] { return QDate(2026, 3, 14); };
    }
    ~TGridHooksGuard() { TGridHooks::Instance() = TGridHooks(); }
};

// Number and date texts of the tests are British: '.' and dd/MM/yyyy.
struct TLocaleGuard
{
    QLocale Saved;
    TLocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~TLocaleGuard() { QLocale::setDefault(Saved); }
};
