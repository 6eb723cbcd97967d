/*
 * Reads the default printer's paper size, orientation and resolution into plain fields, then
 * registers that snapshot with the paper functions.
 */
#include "app/UnitPrinterInfo.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

TQtPrinterInfo::TQtPrinterInfo()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the header's zero sizes and 600 dpi remain.
    if (info.isNull()) {
        FCount = 0;
        return;
    }
    FCount = static_cast<int>(QPrinterInfo::availablePrinterNames().size());
    // A default printer exists here, so the count never stays at zero.
    if (FCount < 1)
        FCount = 1;
    FName = info.printerName();
    QPrinter printer(info, QPrinter::HighResolution);
    FDpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    FOrientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    // The whole sheet, margins included.
    const QRect full = layout.fullRectPixels(printer.resolution());
    FWidth = full.width();
    FHeight = full.height();
}

void RegisterSystemPrinter()
{
    SetPrinterInfo(std::make_shared<TQtPrinterInfo>());
}
