// The page design window in a real X session: a shape placed, moved and
// sized with the mouse, its fill colour typed into the property editor, all
// sent through the X server by xdotool; the page saved, the report file read
// again and printed to a PDF, whose rendered page (poppler's pdftoppm) shows
// the shape where it was put.
#include "tests/reports/ReportHostTestSupport.h"

#include "controls/UnitDataGrid.h"
#include "core/files/UnitFileItem.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitReportOutput.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitReport.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace DesignInAWindowTest {

using namespace ReportTest;

constexpr int Patience = 10000; // ms for the X server and the program

// One xdotool run while the program keeps handling events.
void Xdo(const QStringList &args)
{
    // ASSERT_* leaves only this function, so a failed run marks the test as failed while the
    // caller carries on with its next step.
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdo.waitForStarted(Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdo.state() == QProcess::NotRunning; }, Patience))
        << "xdotool did not finish";
    ASSERT_EQ(xdo.exitCode(), 0);
}

// Builds a piece of a command line: Click and Drag add to it and hand everything to a single
// xdotool run. The point is in screen coordinates, and the pause gives the program time to handle
// the move before what follows.
QStringList At(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("sleep"),
            QStringLiteral("0.15")};
}

void Click(QPoint p)
{
    Xdo(At(p) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

// Press, move in steps, release.
void Drag(QPoint from, QPoint to)
{
    QStringList args = At(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                                               QStringLiteral("sleep"), QStringLiteral("0.15")};
    // Multiplied before it is divided, so the last step lands exactly on the target: from (0, 0)
    // to (100, 50) the mouse passes (20, 10), (40, 20), (60, 30), (80, 40) and (100, 50). The
    // pauses of a whole drag add up to 1.2 s, well inside Patience.
    for (int step = 1; step <= 5; ++step)
        args << At(from + (to - from) * step / 5);
    args << QStringList{QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.15")};
    Xdo(args);
}

// Does nothing unless TESSALY_SCREENSHOTS names a folder. The picture is cut from the screen by
// the frame's rectangle, so it takes in the title bar and whatever lies over the window.
void Screenshot(const QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300);
    const QRect r = window.frameGeometry();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(dir + QLatin1Char('/') + QLatin1String(name) + ".png");
}

TEST(DesignInAWindow, AShapePlacedMovedAndSizedByMouseIsPrintedWhereItWasPut)
{
    THostGuard host;
    // Snapping could shift the shape by more than the few pixels allowed below.
    Settings().GetSetting(QStringLiteral("Snap"))->SetAsBoolean(false);
    const QString file = host->CustomReportsFolder() + QStringLiteral("Designed.tsr");
    {
        TReport report;
        TPage *page = report.AddPage();
        page->Property(QStringLiteral("PageType")).SetAsInteger(1);
        page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
        page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
        report.SaveToFile(file);
    }
    TFormPageDesign design;
    {
        TFileItem item;
        item.FileName = file;
        item.FileType = FileTypes::Report;
        ASSERT_TRUE(item.Load());
        design.ReportFile->Assign(&item);
    }
    design.PageIndex = 0;
    design.resize(1200, 950);
    design.move(0, 0);
    design.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&design));
    design.activateWindow();
    // Typed keys go to the window that has the focus, so the test must not go on until this one is
    // active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return design.isActiveWindow(); }, Patience));
    QTest::qWait(300);
    TPageEditor &editor = *design.PageEditorMain;
    TPage &page = editor.Page();
    auto global = [&](QPoint local) { return editor.mapToGlobal(local); };
    auto pixelOf = [&](double xMm, double yMm) { return QPoint(page.MmToPixelX(xMm), page.MmToPixelY(yMm)); };

    // The Shape tool, then a drag out on the page from (40, 50) to (110, 90) mm.
    QWidget *shapeButton = design.ToolBarPage->widgetForAction(design.ActionAddShape);
    ASSERT_TRUE(shapeButton);
    Click(shapeButton->mapToGlobal(shapeButton->rect().center()));
    // The tool has to be armed before the button goes down on the page, or the drag would not be
    // taken as a placement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.PlacementState() == TPageEditor::TPlacementState::Armed; }, Patience));
    Drag(global(pixelOf(40, 50)), global(pixelOf(110, 90)));
    // The item can be in the page while it is still being drawn out, so the count alone does not
    // show that the placement is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.Count() == 1 && !page.GetItem(0)->Placing; }, Patience));
    TPageItem &shape = *page.GetItem(0);
    EXPECT_EQ(shape.ClassName(), QStringLiteral("TPageItemShape"));
    // The size of one pixel: if 100 mm span 400 pixels, 1 / 400 * 100 is 0.25 mm, and a tolerance
    // of 2 pixels is 0.5 mm. Width and height are allowed 3, since two edges add to their error.
    const double mmPerPixel = 1.0 / (page.MmToPixelX(100) - page.MmToPixelX(0)) * 100;
    EXPECT_NEAR(shape.Left(), 40, 2 * mmPerPixel);
    EXPECT_NEAR(shape.Top(), 50, 2 * mmPerPixel);
    EXPECT_NEAR(shape.Width(), 70, 3 * mmPerPixel);
    EXPECT_NEAR(shape.Height(), 40, 3 * mmPerPixel);
    EXPECT_TRUE(design.ActionSelect->isChecked()) << "back to selecting after the placement";

    // Moved by its middle 30 mm right and 60 mm down.
    const double l0 = shape.Left(), t0 = shape.Top(), w0 = shape.Width(), h0 = shape.Height();
    Drag(global(pixelOf(l0 + w0 / 2, t0 + h0 / 2)), global(pixelOf(l0 + w0 / 2 + 30, t0 + h0 / 2 + 60)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape.Left() > l0 + 20; }, Patience));
    EXPECT_NEAR(shape.Left(), l0 + 30, 2 * mmPerPixel);
    EXPECT_NEAR(shape.Top(), t0 + 60, 2 * mmPerPixel);
    // A move must leave the size alone, so no pixel of tolerance is given here.
    EXPECT_NEAR(shape.Width(), w0, 1e-9);

    // Sized by its bottom right corner: 20 mm wider, 30 mm higher.
    const double l1 = shape.Left(), t1 = shape.Top();
    // Two pixels inside the corner, so that the press falls on the shape and not beside it.
    const QPoint corner(page.MmToPixelX(l1 + w0) - 2, page.MmToPixelY(t1 + h0) - 2);
    // pixelOf gives positions, which include any offset of the page; taking off pixelOf(0, 0)
    // leaves a distance. With the page starting at pixel 15 and 4 pixels to the mm, 20 mm is 95 -
    // 15 = 80 pixels.
    Drag(global(corner), global(corner + pixelOf(20, 30) - pixelOf(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape.Width() > w0 + 10; }, Patience));
    EXPECT_NEAR(shape.Left(), l1, 1e-9);
    EXPECT_NEAR(shape.Top(), t1, 1e-9);
    EXPECT_NEAR(shape.Width(), w0 + 20, 3 * mmPerPixel);
    EXPECT_NEAR(shape.Height(), h0 + 30, 3 * mmPerPixel);

    // The fill colour typed into the property editor.
    TFormPropertyEditor &properties = *design.FormPropertyEditor;
    // Addresses are compared: the editor must show this shape's own list, because the row found
    // below is an index into that list and is used as a grid row.
    ASSERT_EQ(properties.PropertyList(), &shape.Properties());
    const int row = shape.Properties().IndexOfName(QStringLiteral("FillColor"));
    ASSERT_GE(row, 0);
    TDataGrid &grid = properties.Grid();
    ASSERT_FALSE(grid.CellRect(1, row).isEmpty()) << "the fill colour row is not on show";
    Click(grid.viewport()->mapToGlobal(grid.CellRect(1, row).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.Row() == row; }, Patience));
    // Clears the old text first, or clRed would be joined to it.
    Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("clRed")});
    Xdo({QStringLiteral("key"), QStringLiteral("Return")});
    // The colour value holds red in its low byte, so 0x0000FF is the clRed just typed and the pure
    // red looked for in the rendered page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape.Property(QStringLiteral("FillColor")).GetAsColor() == 0x0000FF; },
                                Patience))
        << "the fill colour was not stored";
    Screenshot(design, "page-design-window");

    // The file and the print are both held against these values, about 70, 110, 90 and 70 mm after
    // the three drags.
    const double left = shape.Left(), top = shape.Top(), width = shape.Width(), height = shape.Height();
    ASSERT_TRUE(design.ActionSave->isEnabled());
    design.ActionSave->trigger();
    EXPECT_TRUE(host->Messages.isEmpty()) << host->Messages.join(u'\n').toStdString();
    EXPECT_FALSE(design.PageModified());
    design.hide();

    // Read again and printed to a PDF file.
    TReport saved;
    saved.LoadFromFile(file);
    ASSERT_EQ(saved.Count(), 1);
    ASSERT_EQ(saved.GetPage(0)->Count(), 1);
    const TPageItem &stored = *saved.GetPage(0)->GetItem(0);
    EXPECT_DOUBLE_EQ(stored.Left(), left);
    EXPECT_DOUBLE_EQ(stored.Width(), width);
    TReport output;
    output.Expand(saved);
    const QString pdf = host->Path(QStringLiteral("Designed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintReport(output, saved, QStringLiteral("Designed"), 1, 1, printer);
    QByteArray out;
    const QString prefix = host->Path(QStringLiteral("designed"));
    // With -singlefile no page number is added to the name, so the picture is the prefix plus
    // .png.
    ASSERT_TRUE(RunProgram(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), pdf, prefix},
                           out, 30000));
    const QImage rendered(prefix + QStringLiteral(".png"));
    // At 72 dots per inch a pixel is one point, and the 210 by 297 mm of A4 come to 595 by 842.
    ASSERT_EQ(rendered.size(), QSize(595, 842));
    auto at = [&](double xMm, double yMm) {
        return QColor(rendered.pixel(int(xMm / 25.4 * 72), int(yMm / 25.4 * 72)));
    };
    // Red inside (a little in from each edge), white outside.
    for (const auto &[x, y] : {std::pair{left + 3, top + 3}, std::pair{left + width - 3, top + height - 3},
                               std::pair{left + width / 2, top + height / 2}})
        EXPECT_EQ(at(x, y), QColor(Qt::red)) << x << " mm, " << y << " mm";
    // One point beyond each side, so a shape too large or out of place shows up. The 3 mm are
    // about 8 pixels, which keeps the samples off the smoothed edges.
    for (const auto &[x, y] : {std::pair{left - 3, top + height / 2}, std::pair{left + width + 3, top + height / 2},
                               std::pair{left + width / 2, top - 3}, std::pair{left + width / 2, top + height + 3}})
        EXPECT_EQ(at(x, y), QColor(Qt::white)) << x << " mm, " << y << " mm";
}

} // namespace DesignInAWindowTest
