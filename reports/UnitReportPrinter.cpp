/*
 * Answers questions about paper, orientation and resolution from one shared QPrinter, read afresh
 * at each call, so a changed page layout shows in the next answer; the number of printers is asked
 * of the system instead.
 */
#include "reports/UnitReportPrinter.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

QPrinter &CurrentPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

int TQtPrinterInfo::PrinterCount() const { return static_cast<int>(QPrinterInfo::availablePrinterNames().size()); }

int TQtPrinterInfo::Orientation() const
{
    return CurrentPrinter().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

// Physical sizes as the device reports them: the paper in its orientation.
double TQtPrinterInfo::PhysicalWidth() const
{
    // The whole sheet, margins included, in device pixels: 8.5 inches at 600 dpi give 5100.
    QPrinter &p = CurrentPrinter();
    return p.pageLayout().fullRectPixels(p.resolution()).width();
}

double TQtPrinterInfo::PhysicalHeight() const
{
    QPrinter &p = CurrentPrinter();
    return p.pageLayout().fullRectPixels(p.resolution()).height();
}

double TQtPrinterInfo::PixelsPerInchX() const { return CurrentPrinter().resolution(); }
double TQtPrinterInfo::PixelsPerInchY() const { return CurrentPrinter().resolution(); }

void RegisterPrinterInfo() { SetPrinterInfo(std::make_shared<TQtPrinterInfo>()); }
