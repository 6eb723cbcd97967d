// A page with items between its rulers beside the property editor, as the
// page design window puts them together; grabbed as an image. Set
// TESSALY_SCREENSHOT_DIR to keep the image (for a look under Xvfb).
#include "controls/UnitDataGrid.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitPageRuler.h"
#include "tests/reports/ReportTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>

#include <gtest/gtest.h>

TEST(DesignerWindowShot, PageBetweenRulersBesideThePropertyEditor)
{
    QWidget window;
    window.resize(900, 600);
    auto *layout = new QGridLayout(&window);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new TPageRuler;
    top->setFixedHeight(20);
    auto *left = new TPageRuler;
    left->SetRulerType(TRulerType::rtVertical);
    left->setFixedWidth(20);
    auto *designer = new TPageDesigner;
    auto *editor = new TPageEditor;
    designer->SetPageEditor(editor);
    designer->SetTopRuler(top);
    designer->SetLeftRuler(left);
    auto *properties = new TFormPropertyEditor;
    properties->setFixedWidth(260);
    layout->addWidget(top, 0, 1);
    layout->addWidget(left, 1, 0);
    layout->addWidget(designer, 1, 1);
    layout->addWidget(properties, 0, 2, 2, 1);

    TPage &page = editor->Page();
    ReportTest::AddBox(page, 20, 20, 80, 40);
    auto *chosen = ReportTest::AddBox(page, 60, 120, 100, 60);
    chosen->Property(QStringLiteral("FillColour")).SetAsColor(0x00C08040);
    editor->SelectItem(chosen);
    properties->SetPropertyList(&chosen->Properties());
    window.show();
    QApplication::processEvents();
    designer->LayoutEditor();
    QApplication::processEvents();

    const QImage shot = window.grab().toImage();
    if (const QByteArray dir = qgetenv("TESSALY_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("page-designer.png")));
    // The first box, in page coordinates shifted by the ruler and the editor.
    const QPoint origin = editor->mapTo(&window, QPoint(0, 0));
    const int x = page.MmToPixelX(50) + origin.x();
    const int y = page.MmToPixelY(40) + origin.y();
    EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(Qt::red));
    EXPECT_TRUE(properties->Grid().isVisible());
    EXPECT_EQ(properties->Grid().Cells(1, chosen->Properties().IndexOfName(QStringLiteral("Name"))), QStringLiteral("Box2"));
    // The window deletes the page editor (and the box) before the property
    // editor, which would then unhook a list that is gone.
    properties->SetPropertyList(nullptr);
}
