// The welcome-screen wizard in a real X session, every step a click or a
// key through the X server: import chosen, a file name typed, the scaling
// page's preview painted on the screen as the dithered picture, the
// agreement's link clicked, Accept. Screenshots of the preview and the
// agreement.
#include "tests/app/TestAppEnvironment.h"

#include "app/gauges/UnitFormWelcomeScreenWizard64.h"
#include "controls/misc/uRichEditWithLinks.h"
#include "core/settings/UnitApplicationSettings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

namespace WelcomeScreenInAWindowTest {

// In milliseconds. An upper limit only: the waits end as soon as their condition holds.
constexpr int Patience = 30000;

// True only if xdotool started, ended by itself within Patience and returned 0. A missing xdotool
// therefore fails the calling ASSERT.
bool Xdo(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(Patience) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ClickAt(QWidget *w, QPoint local)
{
    const QPoint at = w->mapToGlobal(local);
    // One xdotool run does all three steps. The pause lets the widget notice the pointer before
    // the button goes down.
    return Xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click", "1"});
}

bool Click(QWidget *w)
{
    return ClickAt(w, w->rect().center());
}

// What the screen shows of a widget.
QImage Grab(QWidget *w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    // Window 0 stands for the whole screen, so the picture holds what is really displayed there,
    // including anything that covers the widget.
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

void Shot(QWidget &window, const char *name)
{
    // Without this variable no pictures are written and the test runs just the same.
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QRect r = window.frameGeometry();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

TEST(WelcomeScreenInAWindow, ImportPreviewAndAgreement)
{
    TAppEnvironment env(false);
    Settings().AutoSave = false;
    Settings().Clear();
    QTemporaryDir dir;
    // A picture: a dark disc and a bar on a soft gradient.
    QImage picture(240, 120, QImage::Format_RGB32);
    // The colours stay within a byte and fairly light: red falls from 255 to 136 across, green
    // from 230 to 111 downwards.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x)
            picture.setPixel(x, y, qRgb(255 - x / 2, 230 - y, 200));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(20, 15, 90, 90));
        p.fillRect(QRect(130, 50, 90, 20), QColor(40, 40, 40));
    }
    const QString file = dir.filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(picture.save(file));

    TFormWelcomeScreenWizard64 w;
    w.show();
    w.raise();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isActiveWindow(); }, Patience));
    Shot(w, "welcome-wizard-start");
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    // Clicks arrive through the X server some time after Xdo returns, so each step waits for its
    // effect before the next click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormWelcomeScreenWizard::PageWelcomeType; }, Patience));
    ASSERT_TRUE(Click(w.RadioButtonWelcomeImport));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.RadioButtonWelcomeImport->isChecked(); }, Patience));
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormWelcomeScreenWizard::PageImport; }, Patience));
    ASSERT_TRUE(Click(w.EditFilenameImport));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.EditFilenameImport->hasFocus(); }, Patience));
    ASSERT_TRUE(Xdo({"type", "--delay", "5", file}));
    // The whole path has to be in the field before Next is clicked, or the page would be left with
    // half a name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.EditFilenameImport->text() == file; }, Patience));
    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormWelcomeScreenWizard::PageAspect; }, Patience));

    // The preview on the screen: ink exactly where the screen is on.
    bool same = false;
    QImage shown;
    (void)QTest::qWaitFor(
        [&] {
            shown = Grab(w.PaintBoxScreens);
            // The size is compared first, so the pixel loops run only on a full picture. Screen
            // pixel (0, 0) is painted at (29, 33) and the last one, (127, 63), at (156, 96). The
            // mask drops the alpha byte; colour 0x101010 must appear just where PixelOn is true.
            same = shown.size() == w.PaintBoxScreens->size();
            for (int y = 0; same && y < 64; ++y)
                for (int x = 0; same && x < 128; ++x)
                    same = ((shown.pixel(29 + x, 33 + y) & 0xFFFFFF) == 0x101010u) == w.Screen.PixelOn(x, y);
            return same;
        },
        Patience);
    EXPECT_TRUE(same) << "the preview shows the dithered screen";
    Shot(w, "welcome-wizard-preview");

    // The stretch radio button at a click builds the screen again.
    const TScreenAspen kept = [&] {
        // A copy of its own, because the radio buttons below make the wizard build w.Screen again.
        TScreenAspen s;
        s.Assign(w.Screen);
        return s;
    }();
    ASSERT_TRUE(Click(w.RadioButtonStretchGraphic));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.RadioButtonStretchGraphic->isChecked(); }, Patience));
    ASSERT_TRUE(Click(w.RadioButtonMaintainAspectRatio));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.RadioButtonMaintainAspectRatio->isChecked(); }, Patience));
    // 240 / 128 and 120 / 64 are both 1.875, so keeping the proportions and stretching scale this
    // picture alike.
    EXPECT_EQ(w.Screen.PackBytes(), kept.PackBytes()) << "240 x 120 fills 128 x 64 either way";

    ASSERT_TRUE(Click(w.button(QWizard::NextButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.currentId() == TFormWelcomeScreenWizard::PageTransferAsk; }, Patience));
    EXPECT_FALSE(w.button(QWizard::CommitButton)->isEnabled());
    // The link word "terms" clicked where it stands on the screen.
    const int at = int(w.RichEditAgreement->toPlainText().indexOf(QStringLiteral("terms")));
    // indexOf gives -1 when the word is missing, and no cursor could be placed from that.
    ASSERT_GE(at, 0);
    QTextCursor cursor(w.RichEditAgreement->document());
    // Two letters into the five-letter word, so the click lands inside the link and not on its
    // edge.
    cursor.setPosition(at + 2);
    // ensureCursorVisible scrolls to the widget's own cursor, so the local one has to be handed
    // over first.
    w.RichEditAgreement->setTextCursor(cursor);
    w.RichEditAgreement->ensureCursorVisible();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.RichEditAgreement->viewport()->rect().contains(w.RichEditAgreement->cursorRect(cursor).center()); },
        Patience));
    // The page on the screen as the widget draws itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both pictures are brought to one format, so that only their colours can differ. The
            // click waits for this, as the link must really stand on the screen where it is aimed.
            return Grab(w.RichEditAgreement).convertToFormat(QImage::Format_RGB32) ==
                   w.RichEditAgreement->grab().toImage().convertToFormat(QImage::Format_RGB32);
        },
        Patience))
        << "the agreement reached the screen";
    Shot(w, "welcome-wizard-agreement");
    // cursorRect counts from the viewport, so the viewport and not the edit itself is the widget
    // to click in.
    ASSERT_TRUE(ClickAt(w.RichEditAgreement->viewport(), w.RichEditAgreement->cursorRect(cursor).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.Prompts->Dialogs.contains(QStringLiteral("FormLicense")); }, Patience));
    ASSERT_TRUE(Click(w.RadioButtonYesTransfer));
    // The commit button, disabled when the page opened, is released by the yes answer. The test
    // stops there and closes the wizard without clicking it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.button(QWizard::CommitButton)->isEnabled(); }, Patience));
    w.CloseWizard();
    Settings().Clear();
}

} // namespace WelcomeScreenInAWindowTest
