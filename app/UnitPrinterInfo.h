#pragma once
// The system's default printer (CUPS through Qt) behind the paper functions.
#include "core/UnitConversion.h"

#include <QString>

class TQtPrinterInfo : public IPrinterInfo
{
public:
    // Reads the default printer's paper and resolution once.
    TQtPrinterInfo();
    int PrinterCount() const override { return FCount; }
    int Orientation() const override { return FOrientation; }
    double PhysicalWidth() const override { return FWidth; }
    double PhysicalHeight() const override { return FHeight; }
    double PixelsPerInchX() const override { return FDpi; }
    double PixelsPerInchY() const override { return FDpi; }
    QString PrinterName() const { return FName; }

private:
    int FCount = 0;
    int FOrientation = 0;
    double FWidth = 0;
    double FHeight = 0;
    double FDpi = 600;
    QString FName;
};

// Registers the default printer with the paper functions.
void RegisterSystemPrinter();
