#pragma once
// Shared pieces of the report model tests: a small item class registered
// from this test unit's side (as every real item class registers from its
// own unit), a printer stand-in, and file helpers.
#include "core/text/UnitConversion.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPageItem.h"

#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QString>
#include <memory>

#include <gtest/gtest.h>

namespace ReportTest {

// A filled box with a colour: enough to see positions in pixels.
class TPageItemTestBox : public TPageItem
{
public:
    explicit TPageItemTestBox(TPage &page) : TPageItem(page)
    {
        Properties().Add(QStringLiteral("FillColour"), pkColor, 0x000000FF)->SetCaption(QStringLiteral("FillColour")); // red
        Properties().SortByName();
        SetUniqueName(QStringLiteral("Box"));
    }
    QString ClassName() const override { return QStringLiteral("TPageItemTestBox"); }
    void Draw() override
    {
        if (QPainter *canvas = Page().Canvas())
            FillPixelRect(*canvas, Page().MmRectToPixels(Left(), Top(), Width(), Height()),
                          ColorFromRef(Property(QStringLiteral("FillColour")).GetAsColor()));
        TPageItem::Draw();
    }
};

inline TPageItemTestBox *AddBox(TPage &page, double l, double t, double w, double h)
{
    auto *box = page.CreateItem<TPageItemTestBox>();
    box->Property(QStringLiteral("Left")).SetAsFloat(l);
    box->Property(QStringLiteral("Top")).SetAsFloat(t);
    box->Property(QStringLiteral("Width")).SetAsFloat(w);
    box->Property(QStringLiteral("Height")).SetAsFloat(h);
    return box;
}

// A printer with a chosen orientation and A4 paper (600 dpi), installed for
// one scope.
class TFakePrinter : public IPrinterInfo
{
public:
    explicit TFakePrinter(int orientation) : FOrientation(orientation) {}
    int PrinterCount() const override { return 1; }
    int Orientation() const override { return FOrientation; }
    double PhysicalWidth() const override { return FOrientation ? 7016 : 4961; }
    double PhysicalHeight() const override { return FOrientation ? 4961 : 7016; }
    double PixelsPerInchX() const override { return 600; }
    double PixelsPerInchY() const override { return 600; }

private:
    int FOrientation;
};

class TPrinterGuard
{
public:
    explicit TPrinterGuard(int orientation) { SetPrinterInfo(std::make_shared<TFakePrinter>(orientation)); }
    ~TPrinterGuard() { SetPrinterInfo(nullptr); }
    TPrinterGuard(const TPrinterGuard &) = delete;
    TPrinterGuard &operator=(const TPrinterGuard &) = delete;
};

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace ReportTest
