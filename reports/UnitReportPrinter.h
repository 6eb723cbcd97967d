#pragma once
// The program's current printer: one QPrinter (CUPS on Linux), made on first
// use with the system's default printer, and its paper and orientation as
// the page model asks for them (IPrinterInfo).
#include "core/text/UnitConversion.h"

class QPrinter;

QPrinter &CurrentPrinter();

class TQtPrinterInfo : public IPrinterInfo
{
public:
    int PrinterCount() const override;
    int Orientation() const override;
    double PhysicalWidth() const override;
    double PhysicalHeight() const override;
    double PixelsPerInchX() const override;
    double PixelsPerInchY() const override;
};

// Lets the page model ask the current printer (start-up).
void RegisterPrinterInfo();
