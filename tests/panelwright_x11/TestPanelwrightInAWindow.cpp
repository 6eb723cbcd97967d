// Panelwright in a real window, driven through the X server by xdotool: a
// stroke dragged with the mouse, a second click undone with Ctrl+Z, text
// chosen from the toolbar and placed with a click, Ctrl+S through the
// scripted save prompt. The saved file holds exactly what was drawn.
#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitFormText.h"
#include "panelwright/UnitScreenAspen.h"
#include "panelwright/UnitScreenAspenEdit.h"
#include "tests/panelwright/PanelwrightTestSupport.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace PanelwrightInAWindowTest {

using Panelwright::TFormMain;
using Panelwright::TScreenAspen;

constexpr int Patience = 5000; // ms for the X server to deliver

bool Xdo(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(Patience))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The whole screen as the X server has it.
void Screenshot(const char *name)
{
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300); // let the window paint what the checks already saw
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + QLatin1String(name) + ".png");
}

struct Fixture
{
    PanelwrightTestSupport::TPromptGuard Prompts;
    TFormMain Form;

    void Show()
    {
        Form.move(0, 0);
        Form.resize(900, 560);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form.isActiveWindow(); }, Patience));
    }
    QPoint Cell(int x, int y) const
    {
        Panelwright::TScreenAspenEdit *edit = Form.ScreenAspenEditMain;
        edit->Fit();
        const QRect area(0, 0, edit->DrawnWidth(), edit->DrawnHeight());
        return edit->mapToGlobal(Form.Image().PixelCell(x, y, area).center());
    }
    void MoveTo(QPoint g) const
    {
        ASSERT_TRUE(Xdo({"mousemove", QString::number(g.x()), QString::number(g.y())}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == g; }, Patience));
    }
    bool On(int x, int y) const { return Form.Image().PixelOn(x, y); }
};

TEST(PanelwrightInAWindow, DrawPlaceTextUndoAndSave)
{
    QTemporaryDir dir;
    Fixture f;
    f.Show();

    // A stroke dragged along row 10: X delivers one motion at a time (it
    // merges what queues up), so each step waits for its pixel.
    f.MoveTo(f.Cell(10, 10));
    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.On(10, 10); }, Patience));
    for (int x = 11; x <= 30; ++x) {
        f.MoveTo(f.Cell(x, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.On(x, 10); }, Patience)) << x;
    }
    ASSERT_TRUE(Xdo({"mouseup", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Form.ScreenAspenEditMain->Drawing(); }, Patience));
    EXPECT_EQ(f.Form.UndoCount(), 1); // one stroke, one step

    // A click, then Ctrl+Z takes it back.
    f.MoveTo(f.Cell(60, 40));
    ASSERT_TRUE(Xdo({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.On(60, 40); }, Patience));
    ASSERT_TRUE(Xdo({"key", "ctrl+z"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.On(60, 40); }, Patience));
    EXPECT_TRUE(f.On(20, 10));

    // Text from the toolbar button, previewed under the mouse, placed by a click.
    f.Prompts->Modals = {[](QDialog &dialog) {
        auto &form = dynamic_cast<Panelwright::TFormText &>(dialog);
        form.MemoText->setPlainText(QStringLiteral("Tessaly"));
        form.ComboBoxFontSize->setCurrentText(QStringLiteral("14"));
        return int(QDialog::Accepted);
    }};
    QWidget *textButton = f.Form.ToolBarMain->widgetForAction(f.Form.ActionText);
    ASSERT_NE(textButton, nullptr);
    f.MoveTo(textButton->mapToGlobal(textButton->rect().center()));
    ASSERT_TRUE(Xdo({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Form.Placing(); }, Patience));
    const TScreenAspen beforeText = f.Form.Image();
    f.MoveTo(f.Cell(40, 45));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Form.Image().SamePixels(beforeText); }, Patience));
    Screenshot("panelwright-text-preview");
    ASSERT_TRUE(Xdo({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Form.Placing(); }, Patience));
    int textInk = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (f.On(x, y) && !beforeText.PixelOn(x, y)) {
                ++textInk;
                EXPECT_GE(x, 40);
                EXPECT_LT(y, 45 + 4);
                EXPECT_GE(y, 45 - 19);
            }
    EXPECT_GT(textInk, 30);
    EXPECT_TRUE(f.Form.Image().Modified);
    Screenshot("panelwright-drawing-with-text");

    // Ctrl+S through the scripted save prompt.
    const QString path = dir.filePath(QStringLiteral("welcome.bmp"));
    f.Prompts->SaveNames = {path};
    ASSERT_TRUE(Xdo({"key", "ctrl+s"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path) && !f.Form.Image().Modified; }, Patience));
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(128, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool stroke = y == 10 && x >= 10 && x <= 30;
            const bool text = f.On(x, y) && !beforeText.PixelOn(x, y);
            ASSERT_EQ(saved.pixelIndex(x, y) == 0, stroke || text) << x << "," << y;
        }
    EXPECT_TRUE(f.Form.StatusText(0).isEmpty());

    // A grey picture imported with Ctrl+O, kept in its aspect and dithered:
    // ink and paper in the middle, white margins at the sides.
    QImage picture(640, 480, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        QRadialGradient gradient(QPointF(320, 240), 300);
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, Qt::black);
        p.fillRect(picture.rect(), gradient);
    }
    const QString picturePath = dir.filePath(QStringLiteral("gradient.png"));
    ASSERT_TRUE(picture.save(picturePath));
    f.Prompts->OpenNames = {picturePath};
    f.Prompts->Modals = {[](QDialog &) { return int(QDialog::Accepted); }}; // aspect kept, as it starts
    ASSERT_TRUE(Xdo({"key", "ctrl+o"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Form.Image().Modified; }, Patience));
    int ink = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            ink += f.On(x, y);
            if (x < 22 || x >= 107)
                ASSERT_FALSE(f.On(x, y)) << x << "," << y;
        }
    EXPECT_GT(ink, 85 * 64 / 4);
    EXPECT_LT(ink, 85 * 64);
    Screenshot("panelwright-imported-picture");
}

} // namespace PanelwrightInAWindowTest
