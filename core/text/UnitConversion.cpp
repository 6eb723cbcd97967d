/*
 * Converts lengths between millimetres and the report unit, formats them, and answers questions
 * about paper. Two globals are shared: an atomic unit number, which the conversions read through
 * Imperial(), and a printer pointer behind a mutex. The printer functions copy that pointer and
 * compute from pixels and resolution; without a usable printer the measurements come from the
 * paper table, at an entry chosen by the report unit.
 */
#include "core/text/UnitConversion.h"
#include "core/batch/UnitBatchStrings.h"
#include "platform/UnitException.h"
#include "core/text/UnitPerformance.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace ConversionImpl {

std::atomic<int> GReportUnit{0};

std::mutex GPrinterMutex;
std::shared_ptr<IPrinterInfo> GPrinter;

std::shared_ptr<IPrinterInfo> Printer()
{
    // The lock covers only the copying of the pointer. The caller's copy keeps the printer object
    // alive even if SetPrinterInfo replaces it meanwhile.
    std::lock_guard<std::mutex> guard(GPrinterMutex);
    return GPrinter;
}

struct TPaperRow
{
    const TResStringRec *Name;
    int Width;
    int Height;
};

// The position is the paper's index. DefaultPaperSize returns 4 and 8 as fixed positions here, so
// reordering the rows would change the default paper.
const TPaperRow Papers[PaperSizeCount] = {
    {&BatchStrings::SPaperCustom, -1, -1},      {&BatchStrings::SPaperDefault, -1, -1},
    {&BatchStrings::SPaperA2, 4200, 5940},      {&BatchStrings::SPaperA3, 2970, 4200},
    {&BatchStrings::SPaperA4, 2100, 2970},      {&BatchStrings::SPaperA5, 1480, 2100},
    {&BatchStrings::SPaperExecutive, 1841, 2667}, {&BatchStrings::SPaperLegal, 2159, 3556},
    {&BatchStrings::SPaperLetter, 2159, 2794},  {&BatchStrings::SPaperTabloid, 2794, 4318}};

// The report unit, raising for anything but metric and imperial.
bool Imperial()
{
    const int unit = GReportUnit.load(std::memory_order_relaxed);
    // SetReportUnits stores whatever number it gets, so a bad one surfaces here, when a unit is
    // first needed.
    if (unit != 0 && unit != 1)
        throw Exception(LoadResStringCached(BatchStrings::SInvalidCoverUnitType));
    return unit == 1;
}

} // namespace ConversionImpl

void SetReportUnits(int unit)
{
    ConversionImpl::GReportUnit.store(unit, std::memory_order_relaxed);
}

int ReportUnits()
{
    return ConversionImpl::GReportUnit.load(std::memory_order_relaxed);
}

double MmToReportUnits(double mm)
{
    return ConversionImpl::Imperial() ? mm / 25.4 : mm;
}

double ReportUnitsToMm(double x)
{
    return ConversionImpl::Imperial() ? x * 25.4 : x;
}

double MmToReportLargeUnits(double mm)
{
    return ConversionImpl::Imperial() ? mm / 25.4 / 12.0 : mm / 1000.0;
}

double ReportLargeUnitsToMm(double x)
{
    return ConversionImpl::Imperial() ? x * 12.0 * 25.4 : x * 1000.0;
}

QString ReportLengthFormat()
{
    return ConversionImpl::Imperial() ? QStringLiteral("%.2f") : QStringLiteral("%.0f");
}

QString ReportLargeLengthFormat()
{
    // Called only for its exception; the format is the same in both units.
    ConversionImpl::Imperial();
    return QStringLiteral("%.2f");
}

QString FormatReportLength(double mm)
{
    return FormatFixed(MmToReportUnits(mm), ConversionImpl::Imperial() ? 2 : 0);
}

QString FormatReportLargeLength(double mm)
{
    return FormatFixed(MmToReportLargeUnits(mm), 2);
}

QString ReportUnitName()
{
    return LoadResStringCached(ConversionImpl::Imperial() ? BatchStrings::SReportUnitIn : BatchStrings::SReportUnitMm);
}

QString ReportLargeUnitName()
{
    return LoadResStringCached(ConversionImpl::Imperial() ? BatchStrings::SReportUnitFt : BatchStrings::SReportUnitM);
}

double ReportUnitStep()
{
    return ConversionImpl::Imperial() ? 25.4 : 10.0;
}

double SnapToReportGrid(double mm)
{
    // Moves to a multiple of 5 mm, away from zero: 11 and 12 both become 15, while -12 leaves rest
    // -2 and becomes -15.
    if (!ConversionImpl::Imperial()) {
        std::int32_t r = RoundHalfAway(mm);
        const std::int32_t rest = r % 5;
        if (rest != 0)
            r += (r > 0 ? 5 - rest : -5 - rest);
        return r;
    }
    // Counts tenths of an inch and moves an odd count away from zero to an even one: 33 mm is
    // 12.99 tenths, so 13, then 14, and 1.4 in returns as 35.56 mm.
    std::int32_t t = RoundHalfAway(mm / 25.4L * 10.0L);
    if (t % 2 != 0)
        t += t > 0 ? 1 : -1;
    return double(t) / 10.0 * 25.4;
}

int DefaultPaperSize()
{
    return ConversionImpl::Imperial() ? 8 : 4;
}

QString PaperSizeName(int index)
{
    if (index < 0 || index >= PaperSizeCount)
        return {};
    return LoadResStringCached(*ConversionImpl::Papers[index].Name);
}

int PaperSizeWidth(int index)
{
    return index < 0 || index >= PaperSizeCount ? -1 : ConversionImpl::Papers[index].Width;
}

int PaperSizeHeight(int index)
{
    return index < 0 || index >= PaperSizeCount ? -1 : ConversionImpl::Papers[index].Height;
}

int FindPaperSize(int width, int height)
{
    // The first two rows both hold -1 by -1, so that pair finds 0. 2970 by 2100 finds row 4
    // through the swapped test.
    for (int i = 0; i < PaperSizeCount; ++i) {
        const auto &p = ConversionImpl::Papers[i];
        if ((p.Width == width && p.Height == height) || (p.Width == height && p.Height == width))
            return i;
    }
    return 0;
}

void SetPrinterInfo(std::shared_ptr<IPrinterInfo> info)
{
    std::lock_guard<std::mutex> guard(ConversionImpl::GPrinterMutex);
    ConversionImpl::GPrinter = std::move(info);
}

double PrinterPaperWidthMm()
{
    const auto printer = ConversionImpl::Printer();
    // Table sizes are tenths of a millimetre, so row 4 gives 2100 / 10 = 210 mm. Only this path
    // depends on the report unit, and it raises when that is invalid.
    if (!printer || printer->PrinterCount() < 1)
        return PaperSizeWidth(DefaultPaperSize()) / 10.0;
    // In landscape the portrait width is the physical height, which must be divided by the
    // resolution of its own axis: 4960 pixels at 600 per inch are about 210 mm.
    if (printer->Orientation() == 1)
        return printer->PhysicalHeight() / printer->PixelsPerInchY() * 25.4;
    return printer->PhysicalWidth() / printer->PixelsPerInchX() * 25.4;
}

double PrinterPaperHeightMm()
{
    const auto printer = ConversionImpl::Printer();
    if (!printer || printer->PrinterCount() < 1)
        return PaperSizeHeight(DefaultPaperSize()) / 10.0;
    if (printer->Orientation() == 1)
        return printer->PhysicalWidth() / printer->PixelsPerInchX() * 25.4;
    return printer->PhysicalHeight() / printer->PixelsPerInchY() * 25.4;
}

double PageWidthMm(bool landscape)
{
    return landscape ? PrinterPaperHeightMm() : PrinterPaperWidthMm();
}

double PageHeightMm(bool landscape)
{
    return landscape ? PrinterPaperWidthMm() : PrinterPaperHeightMm();
}

int PrinterOrientation()
{
    const auto printer = ConversionImpl::Printer();
    if (!printer || printer->PrinterCount() < 1)
        return 0;
    return printer->Orientation();
}
