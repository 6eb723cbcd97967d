#pragma once
// Report lengths in the program-wide report unit,
// paper sizes and the printer's paper. The rounding of shown values
// (RoundHalfAway, FormatFixed) is platform/UnitRounding.h.
#include "platform/UnitRounding.h"
#include <QString>
#include <cstdint>
#include <memory>

// Program-wide report unit: 0 metric (mm, m), 1 imperial (in, ft). Set from
// the settings by the application; 0 until set.
void SetReportUnits(int unit);
int ReportUnits();

// Each raises "Invalid cover unit type" while the report unit is not 0 or 1.
double MmToReportUnits(double mm);
double ReportUnitsToMm(double x);
double MmToReportLargeUnits(double mm);
double ReportLargeUnitsToMm(double x);
QString ReportLengthFormat();      // "%.0f" / "%.2f"
QString ReportLargeLengthFormat(); // "%.2f"
QString FormatReportLength(double mm);
QString FormatReportLargeLength(double mm);
QString ReportUnitName();      // "mm" / "in"
QString ReportLargeUnitName(); // "m" / "ft"
double ReportUnitStep();       // 10 / 25.4
double SnapToReportGrid(double mm);
int DefaultPaperSize(); // 4 (A4) / 8 (Letter)

// Paper table, index 0..9, sizes in tenths of a millimetre (-1: none).
inline constexpr int PaperSizeCount = 10;
QString PaperSizeName(int index);
int PaperSizeWidth(int index);
int PaperSizeHeight(int index);
// First index whose size is (width, height) or (height, width); 0 (Custom)
// when none is.
int FindPaperSize(int width, int height);

// What the paper functions need of the printer. The application registers
// the real printer; without one (tests, no printer installed) the paper
// table answers.
class IPrinterInfo
{
public:
    virtual ~IPrinterInfo() = default;
    virtual int PrinterCount() const = 0;
    virtual int Orientation() const = 0; // 0 portrait, 1 landscape
    virtual double PhysicalWidth() const = 0; // device pixels, as the printer reports them
    virtual double PhysicalHeight() const = 0;
    virtual double PixelsPerInchX() const = 0;
    virtual double PixelsPerInchY() const = 0;
};
void SetPrinterInfo(std::shared_ptr<IPrinterInfo> info);

// The printer's paper in portrait terms, in millimetres.
double PrinterPaperWidthMm();
double PrinterPaperHeightMm();
double PageWidthMm(bool landscape);
double PageHeightMm(bool landscape);
int PrinterOrientation();
