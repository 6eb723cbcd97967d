// The welcome-screen wizards: scaling of imported pictures, the pages that
// "No welcome screen" skips, the agreement that must be accepted again at
// every showing, Back from the scaling page, the missing file, Cancel, the
// agreement's links, Design; end to end from the main window's Welcome
// Screen action to a simulated Aspen, whose screen read back equals the
// dithered picture bit for bit; to a simulated Aspen mk4 through its panel,
// with a picture and with a design saved by Panelwright.
#include "tests/app/GaugeAppTestSupport.h"

#include "app/gauges/UnitDither.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/gauges/UnitFormWelcomeScreenWizard128.h"
#include "app/gauges/UnitFormWelcomeScreenWizard64.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/gauges/UnitWelcomeScreenTexts.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "controls/misc/UnitNotebookDB.h"
#include "controls/misc/uRichEditWithLinks.h"
#include "core/export/UnitWmfWriter.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitFormText.h"
#include "panelwright/UnitScreenAspen.h"
#include "panelwright/UnitScreenAspenEdit.h"
#include "platform/UnitShellExecute.h"
#include "tests/panelwright/PanelwrightTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

using namespace GaugeAppTest;
using GaugeThreadTest::TPtyGauge;

namespace WelcomeWizardTest {

using TWizard = TFormWelcomeScreenWizard;

// A picture file: black shapes on white, or a photograph-like gradient.
QString WritePicture(const QString &path, QSize size, bool black)
{
    QImage image(size, QImage::Format_RGB32);
    if (black) {
        image.fill(Qt::black);
    } else {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / size.width(), (x + y) % 256, y * 255 / size.height()));
        QPainter p(&image);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    }
    EXPECT_TRUE(image.save(path));
    return path;
}

// The screen as rows of '#' (on) and '.' (off).
std::string Rows(const TScreenAspen &screen)
{
    QStringList rows;
    for (int y = 0; y < screen.Height(); ++y) {
        QString row;
        for (int x = 0; x < screen.Width(); ++x)
            row += screen.PixelOn(x, y) ? u'#' : u'.';
        rows << row;
    }
    return rows.join(u'\n').toStdString();
}

// On exactly inside the rectangle.
std::string RectRows(int w, int h, QRect on)
{
    TScreenAspen s;
    s.SetSize(w, h);
    s.Clear();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.SetPixel(x, y, on.contains(x, y));
    return Rows(s);
}

// What the wizard should make of a picture file: drawn into the rectangle
// on white, dithered at 1 bit, black pixels on.
std::string Expected(const QString &file, int w, int h, bool keepAspect)
{
    const QImage picture(file);
    QImage source(w, h, QImage::Format_RGB32);
    source.fill(Qt::white);
    {
        QPainter p(&source);
        p.drawImage(QRectF(TWizard::ScaledRect(picture.size(), w, h, keepAspect)), picture);
    }
    TDither dither;
    dither.Source = source;
    dither.Execute(1);
    TScreenAspen s;
    s.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.SetPixel(x, y, qGray(dither.Result.pixel(x, y)) == 0);
    return Rows(s);
}

std::string DefaultRows(const TWizard &wizard)
{
    const QImage standard = wizard.StandardStartupPicture();
    TScreenAspen s;
    s.SetSize(standard.width(), standard.height());
    for (int y = 0; y < standard.height(); ++y)
        for (int x = 0; x < standard.width(); ++x)
            s.SetPixel(x, y, (standard.pixel(x, y) & 0xFFFFFF) == 0);
    return Rows(s);
}

// A wizard on its own, shown and driven through its buttons.
struct TWizardRun
{
    explicit TWizardRun(bool large = false)
    {
        Settings().AutoSave = false;
        Settings().Clear();
        if (large)
            Wizard = std::make_unique<TFormWelcomeScreenWizard128>();
        else
            Wizard = std::make_unique<TFormWelcomeScreenWizard64>();
        Wizard->show();
    }
    ~TWizardRun()
    {
        Wizard->CloseWizard();
        Settings().Clear();
    }
    void Next()
    {
        Wizard->button(Wizard->currentPage()->isCommitPage() ? QWizard::CommitButton : QWizard::NextButton)->click();
    }
    void Back() { Wizard->back(); }
    int Page() const { return Wizard->currentId(); }
    // Welcome, import chosen, the file named: on the scaling page.
    void ImportTo(const QString &file, bool keepAspect = true)
    {
        Settings().GetSetting(QStringLiteral("ScreenWizardAspectRatio"))->SetAsBoolean(keepAspect);
        Wizard->hide();
        Wizard->show(); // the settings are read at every showing
        Next();
        Wizard->RadioButtonWelcomeImport->click();
        Next();
        Wizard->EditFilenameImport->setText(file);
        Next();
    }

    TAppEnvironment Env{false};
    QTemporaryDir Dir;
    std::unique_ptr<TWizard> Wizard;
};

} // namespace WelcomeWizardTest

using namespace WelcomeWizardTest;

// Keeping the ratio, a picture becomes as large as fits, centred; halves
// round to even; stretching fills the screen.
TEST(WelcomeScreenWizard, ScaledRectangles)
{
    const struct
    {
        QSize Picture;
        int W, H;
        bool Keep;
        QRect Rect;
    } cases[] = {
        {{240, 120}, 128, 64, true, {0, 0, 128, 64}},
        {{100, 100}, 128, 64, true, {32, 0, 64, 64}},
        {{50, 200}, 128, 128, true, {48, 0, 32, 128}},
        {{256, 100}, 128, 64, true, {0, 7, 128, 50}},
        {{256, 5}, 128, 64, true, {0, 31, 128, 2}}, // 2.5 rounds to 2
        {{256, 3}, 128, 64, true, {0, 31, 128, 2}}, // 1.5 rounds to 2
        {{100, 100}, 128, 64, false, {0, 0, 128, 64}},
        {{50, 200}, 128, 128, false, {0, 0, 128, 128}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWizard::ScaledRect(c.Picture, c.W, c.H, c.Keep), c.Rect)
            << c.Picture.width() << "x" << c.Picture.height() << " in " << c.W << "x" << c.H;
}

// The scaling page builds the screen from the picture; either radio button
// builds it again; black pictures show their rectangle exactly.
TEST(WelcomeScreenWizard, ImportedPicturesFillTheirRectangle)
{
    const struct
    {
        bool Large;
        QSize Picture;
        bool Keep;
        QRect On;
    } cases[] = {
        {false, {240, 120}, true, {0, 0, 128, 64}},
        {false, {100, 100}, true, {32, 0, 64, 64}},
        {true, {50, 200}, true, {48, 0, 32, 128}},
        {false, {100, 100}, false, {0, 0, 128, 64}},
        {true, {50, 200}, false, {0, 0, 128, 128}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Picture.width() << "x" << c.Picture.height() << " keep " << c.Keep);
        TWizardRun r(c.Large);
        const int h = c.Large ? 128 : 64;
        const QString file = WritePicture(r.Dir.filePath(QStringLiteral("black.bmp")), c.Picture, true);
        r.ImportTo(file, c.Keep);
        ASSERT_EQ(r.Page(), TWizard::PageAspect);
        EXPECT_EQ(Rows(r.Wizard->Screen), RectRows(128, h, c.On));
        EXPECT_EQ(r.Wizard->NotebookSide->ActivePage(), QStringLiteral("Screens"));
        // The other method at a click, and the choice kept.
        QRadioButton *other = c.Keep ? r.Wizard->RadioButtonStretchGraphic : r.Wizard->RadioButtonMaintainAspectRatio;
        other->click();
        const QRect otherOn = c.Keep ? QRect(0, 0, 128, h) : TWizard::ScaledRect(c.Picture, 128, h, true);
        EXPECT_EQ(Rows(r.Wizard->Screen), RectRows(128, h, otherOn));
        EXPECT_EQ(Settings().GetSetting(QStringLiteral("ScreenWizardAspectRatio"))->GetAsBoolean(), !c.Keep);
        EXPECT_EQ(Settings().GetSetting(QStringLiteral("ScreenWizardFilenameImport"))->GetAsString(), file);
    }
}

// A photograph-like JPEG is scaled and dithered as the rules say; the
// preview shows the screen's ink on the display.
TEST(WelcomeScreenWizard, APictureIsDitheredAndPreviewed)
{
    TWizardRun r;
    const QString file = WritePicture(r.Dir.filePath(QStringLiteral("photo.jpg")), {300, 120}, false);
    r.ImportTo(file);
    ASSERT_EQ(r.Page(), TWizard::PageAspect);
    EXPECT_EQ(Rows(r.Wizard->Screen), Expected(file, 128, 64, true));
    const QImage preview = r.Wizard->PreviewImage();
    int ink = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb p = preview.pixel(29 + x, 33 + y);
            if (r.Wizard->Screen.PixelOn(x, y)) {
                EXPECT_EQ(p & 0xFFFFFF, 0x101010u) << x << "," << y;
                ++ink;
            } else {
                EXPECT_NE(p & 0xFFFFFF, 0x101010u) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 100);
    EXPECT_LT(ink, 128 * 64 - 100);
}

// "No welcome screen" skips import and scaling; the screen is the gauge's
// standard picture, and the choice is stored.
TEST(WelcomeScreenWizard, NoWelcomeScreenSkipsTheImportPages)
{
    TWizardRun r;
    r.Next();
    ASSERT_EQ(r.Page(), TWizard::PageWelcomeType);
    EXPECT_TRUE(r.Wizard->RadioButtonWelcomeImport->isChecked()) << "the start-up default";
    r.Wizard->RadioButtonWelcomeDisabled->click();
    r.Next();
    EXPECT_EQ(r.Page(), TWizard::PageTransferAsk);
    EXPECT_EQ(Rows(r.Wizard->Screen), DefaultRows(*r.Wizard));
    EXPECT_FALSE(Settings().GetSetting(QStringLiteral("ScreenWizardImportGraphic"))->GetAsBoolean());
    r.Back();
    EXPECT_EQ(r.Page(), TWizard::PageWelcomeType) << "Back skips them too";
    // The standard picture has ink and paper.
    const std::string rows = DefaultRows(*r.Wizard);
    EXPECT_NE(rows.find('#'), std::string::npos);
    EXPECT_NE(rows.find('.'), std::string::npos);
}

// The transfer page's Next waits for Accept; every showing starts with
// "Not Accept" and reads the settings again.
TEST(WelcomeScreenWizard, TheAgreementMustBeAcceptedAtEveryShowing)
{
    TWizardRun r;
    r.Next();
    r.Wizard->RadioButtonWelcomeDisabled->click();
    r.Next();
    ASSERT_EQ(r.Page(), TWizard::PageTransferAsk);
    QAbstractButton *next = r.Wizard->button(QWizard::CommitButton);
    EXPECT_TRUE(r.Wizard->RadioButtonNoTransfer->isChecked());
    EXPECT_FALSE(next->isEnabled());
    r.Next();
    EXPECT_EQ(r.Page(), TWizard::PageTransferAsk);
    r.Wizard->RadioButtonYesTransfer->click();
    EXPECT_TRUE(next->isEnabled());
    r.Wizard->RadioButtonNoTransfer->click();
    EXPECT_FALSE(next->isEnabled());
    r.Wizard->RadioButtonYesTransfer->click();

    r.Wizard->hide();
    r.Wizard->show();
    EXPECT_EQ(r.Page(), TWizard::PageWelcome);
    EXPECT_TRUE(r.Wizard->RadioButtonNoTransfer->isChecked());
    EXPECT_TRUE(r.Wizard->RadioButtonWelcomeDisabled->isChecked()) << "the stored choice";
    EXPECT_EQ(r.Wizard->NotebookSide->ActivePage(), QStringLiteral("Default"));
}

// Back from the scaling page puts the standard picture back.
TEST(WelcomeScreenWizard, BackFromScalingResetsToTheDefault)
{
    TWizardRun r;
    r.ImportTo(WritePicture(r.Dir.filePath(QStringLiteral("black.bmp")), {100, 100}, true));
    ASSERT_EQ(r.Page(), TWizard::PageAspect);
    ASSERT_NE(Rows(r.Wizard->Screen), DefaultRows(*r.Wizard));
    r.Back();
    EXPECT_EQ(r.Page(), TWizard::PageImport);
    EXPECT_EQ(Rows(r.Wizard->Screen), DefaultRows(*r.Wizard));
}

// A missing file keeps the import page; a file that is no picture keeps
// the screen as it was, with the reader's message.
TEST(WelcomeScreenWizard, MissingAndUnreadableFiles)
{
    TWizardRun r;
    r.ImportTo(r.Dir.filePath(QStringLiteral("nowhere.bmp")));
    EXPECT_EQ(r.Page(), TWizard::PageImport);
    ASSERT_EQ(r.Env.Prompts->Messages, QStringList{"Unable to locate file"});

    QFile junk(r.Dir.filePath(QStringLiteral("junk.bmp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BM this is not a bitmap");
    junk.close();
    const std::string before = Rows(r.Wizard->Screen);
    r.Wizard->EditFilenameImport->setText(junk.fileName());
    r.Next();
    EXPECT_EQ(r.Page(), TWizard::PageAspect);
    EXPECT_EQ(r.Env.Prompts->Messages.size(), 2) << "the reader's message";
    EXPECT_EQ(Rows(r.Wizard->Screen), before);
}

// Cancel asks "Exit Wizard?"; only Yes closes. The gauge panel's close
// does not ask.
TEST(WelcomeScreenWizard, CancelAsksAndCloseWizardDoesNot)
{
    TWizardRun r;
    r.Next();
    r.Env.Prompts->Answers = {QMessageBox::No};
    r.Wizard->button(QWizard::CancelButton)->click();
    EXPECT_TRUE(r.Wizard->isVisible());
    EXPECT_EQ(r.Env.Prompts->Messages, QStringList{"Exit Wizard?"});
    r.Env.Prompts->Answers = {QMessageBox::Yes};
    r.Wizard->button(QWizard::CancelButton)->click();
    EXPECT_FALSE(r.Wizard->isVisible());
    r.Wizard->show();
    r.Env.Prompts->Messages.clear();
    r.Wizard->CloseWizard();
    EXPECT_FALSE(r.Wizard->isVisible());
    EXPECT_TRUE(r.Env.Prompts->Messages.isEmpty());
}

// Each of the three link words opens the licence window.
TEST(WelcomeScreenWizard, AgreementLinksOpenTheLicence)
{
    TWizardRun r;
    r.Next();
    r.Wizard->RadioButtonWelcomeDisabled->click();
    r.Next();
    ASSERT_EQ(r.Page(), TWizard::PageTransferAsk);
    TRichEditWithLinks *edit = r.Wizard->RichEditAgreement;
    ASSERT_TRUE(ProcessEventsUntil([&] { return edit->isVisible() && edit->width() > 50; }, 5000));
    const QString text = edit->toPlainText();
    for (const char *word : {"standard", "licensing", "terms"}) {
        SCOPED_TRACE(word);
        const int at = int(text.indexOf(QLatin1String(word)));
        ASSERT_GE(at, 0);
        int from = -1, to = -1;
        ASSERT_TRUE(edit->LinkRangeAt(at + 1, from, to));
        EXPECT_EQ(text.mid(from, to - from), QLatin1String(word));
        QTextCursor cursor(edit->document());
        cursor.setPosition(at + 2);
        edit->ensureCursorVisible();
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
        r.Env.Prompts->Dialogs.clear();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(cursor).center());
        EXPECT_EQ(r.Env.Prompts->Dialogs, QStringList{"FormLicense"});
    }
    // Plain words are no links.
    int from = -1, to = -1;
    EXPECT_FALSE(edit->LinkRangeAt(1, from, to));
}

// Design starts the editor from the program's folder with the screen size
// and language as separate arguments; a missing editor is reported.
TEST(WelcomeScreenWizard, DesignStartsTheEditorWithItsArguments)
{
    for (bool large : {false, true}) {
        TWizardRun r(large);
        QList<TShellRequest> requests;
        const TShellHandler previous = SetShellHandler([&](const TShellRequest &request) {
            requests << request;
            return true;
        });
        r.Wizard->ProgramFolder = r.Dir.path();
        r.Next();
        r.Wizard->ButtonDesign->click();
        EXPECT_TRUE(requests.isEmpty());
        ASSERT_EQ(r.Env.Prompts->Messages.size(), 1);
        EXPECT_TRUE(r.Env.Prompts->Messages[0].contains(r.Dir.filePath(QStringLiteral("panelwright"))));

        QFile program(r.Dir.filePath(QStringLiteral("panelwright")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        r.Wizard->ButtonDesign->click();
        SetShellHandler(previous);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].Kind, TShellRequest::StartProgram);
        EXPECT_EQ(requests[0].Target, program.fileName());
        EXPECT_EQ(requests[0].Arguments,
                  (QStringList{u'/' + GetLanguageCode(), QStringLiteral("128"), large ? QStringLiteral("128")
                                                                                      : QStringLiteral("64")}));
        EXPECT_EQ(requests[0].WorkingFolder, r.Dir.path() + u'/');
    }
}

namespace WelcomeWizardTest {

// The whole program with an RS-232 Aspen (a gauge that reports the
// start-up screen it keeps when it connects) on a pseudo-terminal.
class WelcomeScreenWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().Clear();
        World = std::make_unique<TGaugeWorld>(true);
        // The Aspen stays at 115200 once it has switched, and the gauge is
        // stored at 9600: every connection's poll goes through rates the
        // gauge does not hear, each of whose waits is meant to run out.
        World->Timings.PacketThread.PollWaitMs = 300;
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start({}));
        World->Register();
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, Patience));
        Main = Program->Main();
        World->Env.Prompts->Dialogs.clear();
        {
            std::lock_guard lock(GaugeList().LockObject());
            TGaugeItem *g = GaugeList().Add();
            g->GaugeID = 1;
            g->GaugeType = GaugeLink::RS232;
            g->Address = 7;
            g->BaudRate = 9600;
            g->GaugeTypeID = QStringLiteral("VOSTREL_ASPEN");
            g->Description = QStringLiteral("Aspen");
        }
        SaveGauges();
        Main->LoadGaugesAndTree();
    }
    void TearDown() override
    {
        if (Program)
            EndsWithin(Patience, "closing the program", [&] { Program->Finish(); });
        Program.reset();
        World.reset();
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    IGaugePanelLink *Link() const
    {
        std::lock_guard lock(GaugeList().LockObject());
        const TGaugeItem *g = GaugeList().FindByGaugeID(1);
        return g ? dynamic_cast<IGaugePanelLink *>(g->CommsForm) : nullptr;
    }
    QTreeWidgetItem *Node() const
    {
        std::lock_guard lock(GaugeList().LockObject());
        return static_cast<QTreeWidgetItem *>(GaugeList().FindByGaugeID(1)->TreeNode);
    }
    // Connects (again) and waits until the gauge's screen was read.
    void Connect()
    {
        Main->TreeViewMain->setCurrentItem(Node());
        Link()->ConnectGauge(GaugeMode::Download, true);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Link()->ConnectionStatus() == 1; }, Patience));
        ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionWelcomeScreen->isEnabled(); }, Patience));
        // The batch list read: the thread waits for what the user asks.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Link()->Thread()->GetState() == GaugeState::Idle; }, Patience));
    }
    void Disconnect()
    {
        EndsWithin(Patience, "disconnect", [&] { Link()->DisconnectGauge(true); });
    }
    // The Welcome Screen action, with the user's part played in the wizard.
    void RunWizard(const std::function<void(TWizard &)> &user)
    {
        World->Env.Prompts->OnShowModal = [&](QDialog &dialog) {
            auto *wizard = qobject_cast<TWizard *>(&dialog);
            ASSERT_TRUE(wizard);
            wizard->show();
            user(*wizard);
            wizard->hide();
        };
        Main->ActionWelcomeScreen->trigger();
        World->Env.Prompts->OnShowModal = nullptr;
    }
    static void Next(TWizard &w)
    {
        w.button(w.currentPage()->isCommitPage() ? QWizard::CommitButton : QWizard::NextButton)->click();
    }
    // Through the agreement to the last page.
    static void AcceptAndTransfer(TWizard &w)
    {
        ASSERT_EQ(w.currentId(), TWizard::PageTransferAsk);
        w.RadioButtonYesTransfer->click();
        Next(w);
        ASSERT_TRUE(ProcessEventsUntil([&] { return w.currentId() == TWizard::PageCreated; }, Patience))
            << "the screen was written";
        w.button(QWizard::FinishButton)->click();
    }

    std::unique_ptr<TGaugeWorld> World;
    std::unique_ptr<TTessalyProgram> Program;
    TFormMain *Main = nullptr;
    QTemporaryDir Dir;
};

} // namespace WelcomeWizardTest

// From the window's Welcome Screen action: an imported picture goes to the
// gauge; the screen read back on the next connection equals the dithered
// picture bit for bit. Then "No welcome screen" clears it.
TEST_F(WelcomeScreenWindow, ThePictureReachesTheGaugeAndComesBackBitForBit)
{
    TPtyGauge sim(TSimPacketModel::Aspen, 7);
    Connect();
    TThreadGaugeComms *thread = Link()->Thread();
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->GetScreenHeight(), 64);
    const QString file = WritePicture(Dir.filePath(QStringLiteral("logo.bmp")), {200, 90}, false);
    const std::string expected = Expected(file, 128, 64, true);

    RunWizard([&](TWizard &w) {
        EXPECT_EQ(w.objectName(), QStringLiteral("FormWelcomeScreenWizard64"));
        Next(w);
        w.RadioButtonWelcomeImport->click();
        Next(w);
        w.EditFilenameImport->setText(file);
        Next(w);
        Next(w);
        AcceptAndTransfer(w);
    });
    EXPECT_EQ(World->Env.Prompts->Dialogs, QStringList{"FormWelcomeScreenWizard64"});
    Disconnect();
    Connect();
    thread = Link()->Thread();
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->GetScreenEnabled());
    TScreenAspen back;
    thread->GetScreen(back);
    EXPECT_EQ(Rows(back), expected);

    // No welcome screen: the gauge's own is cleared.
    RunWizard([&](TWizard &w) {
        Next(w);
        w.RadioButtonWelcomeDisabled->click();
        Next(w);
        AcceptAndTransfer(w);
    });
    Disconnect();
    Connect();
    EXPECT_FALSE(Link()->Thread()->GetScreenEnabled());
    Disconnect();
}

// The gauge is disconnected while the user reads the agreement: Next says
// that nothing could be transferred and closes the wizard instead of
// waiting for a thread that is gone.
TEST_F(WelcomeScreenWindow, AGaugeGoneBeforeTheTransferIsToldAndClosesTheWizard)
{
    TPtyGauge sim(TSimPacketModel::Aspen, 7);
    Connect();
    bool closed = false;
    RunWizard([&](TWizard &w) {
        Next(w);
        w.RadioButtonWelcomeDisabled->click();
        Next(w);
        ASSERT_EQ(w.currentId(), TWizard::PageTransferAsk);
        w.RadioButtonYesTransfer->click();
        Disconnect();
        Next(w);
        closed = !w.isVisible();
        EXPECT_FALSE(w.TransferPending());
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(World->Env.Prompts->Messages, QStringList{LoadResString(SWelcomeConnectionEnded)});
}

// A gauge error closes an open wizard before the error is shown.
TEST_F(WelcomeScreenWindow, AGaugeErrorClosesTheWizardFirst)
{
    TWizard *wizard = Program->WelcomeScreenWizard128();
    ASSERT_TRUE(wizard);
    wizard->show();
    Main->CloseWelcomeScreenWizards();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(World->Env.Prompts->Messages.isEmpty()) << "no Exit question";
}

namespace WelcomeWizardTest {

// The screen the simulated gauge keeps, unpacked from its flash pages; the
// header (0x60, width, pages of 8 rows) checked.
bool StoredScreen(TPtyGauge &sim, TScreenAspen &into)
{
    QByteArray all;
    sim.Locked([&](TSimPacketGauge &g) {
        for (int p = 0; p < g.ScreenPages(); ++p)
            all += g.FlashPage(g.FirstScreenPage() + p);
        return 0;
    });
    if (all.size() < 3 || std::uint8_t(all[0]) != 0x60)
        return false;
    into.SetSize(std::uint8_t(all[1]), std::uint8_t(all[2]) * 8);
    into.UnpackBytes(QByteArrayView(all).sliced(3));
    return true;
}

} // namespace WelcomeWizardTest

namespace WelcomeWizardTest {

// A simulated Aspen mk4 on COM7 behind its connection panel, connected,
// and a 64-pixel wizard that sends to the panel's download thread.
struct TMk4Run
{
    TMk4Run() : Host(World.Data), Sim(TSimPacketModel::AspenMK4, 7)
    {
        World.AddGauge(1, GaugeLink::RS232, 7, QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Aspen mk4"));
        Sim.Locked([](TSimPacketGauge &g) {
            g.Batches = {GaugeThreadTest::Mk4ReadingsBatch(QStringLiteral("Deck"), 0x1C, 2)};
            return 0;
        });
        Panel.GaugeID = 1;
        Panel.GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        World.EditGauge(1, [&](TGaugeItem &g) { g.CommsForm = &Panel; });
        Panel.SetHost(&Host);
        Panel.show();
        Panel.PaneShown();
        Wizard.GaugeThread = [this] { return Panel.Thread(); };
        Host.OnConnectionEnded = [this] { Wizard.ConnectionEnded(); };
    }
    ~TMk4Run()
    {
        Wizard.CloseWizard();
        EndsWithin(Patience, "disconnect", [&] { Panel.DisconnectGauge(true); });
        World.EditGauge(1, [&](TGaugeItem &g) { g.CommsForm = nullptr; });
    }
    bool Connect()
    {
        Panel.ConnectGauge(GaugeMode::Download, true);
        // Connected and the batch list read: the thread waits for what the user asks.
        return ProcessEventsUntil([&] { return Panel.ConnectionStatus() == 1; }, Patience) &&
               ProcessEventsUntil([&] { return Panel.ListViewGauge->topLevelItemCount() == 1; }, Patience);
    }
    void Next()
    {
        Wizard.button(Wizard.currentPage()->isCommitPage() ? QWizard::CommitButton : QWizard::NextButton)->click();
    }
    // From the first page: the file imported (or no welcome screen), up to
    // the agreement.
    void ChooseFile(const QString &file, bool keepAspect)
    {
        Wizard.show();
        Next();
        if (file.isEmpty()) {
            Wizard.RadioButtonWelcomeDisabled->click();
            Next();
            return;
        }
        Wizard.RadioButtonWelcomeImport->click();
        Next();
        Wizard.EditFilenameImport->setText(file);
        Next();
        (keepAspect ? Wizard.RadioButtonMaintainAspectRatio : Wizard.RadioButtonStretchGraphic)->click();
        Next();
    }
    // Connects and, while the thread reads the gauge's batch list, lets the
    // user press Next on the agreement page; then runs during(), still
    // inside that step.
    void TransferWhileTheListIsRead(const std::function<void()> &during = {})
    {
        ASSERT_EQ(Wizard.currentId(), TWizard::PageTransferAsk);
        Wizard.RadioButtonYesTransfer->click();
        bool handed = false;
        Host.OnProgress = [&] {
            if (handed || !Host.Progress.last().startsWith(LoadResString(SStatusBatchList)))
                return;
            handed = true;
            ASSERT_EQ(Panel.Thread()->GetState(), GaugeState::BatchList);
            Next();
            EXPECT_EQ(Wizard.currentId(), TWizard::PageTransfering);
            if (during)
                during();
        };
        Panel.ConnectGauge(GaugeMode::Download, true);
        ASSERT_TRUE(ProcessEventsUntil([&] { return handed; }, Patience)) << "the list was read";
        Host.OnProgress = nullptr;
    }
    // Accept, transfer, wait for the written screen, Finish.
    void Transfer()
    {
        ASSERT_EQ(Wizard.currentId(), TWizard::PageTransferAsk);
        Wizard.RadioButtonYesTransfer->click();
        Next();
        EXPECT_EQ(Wizard.currentId(), TWizard::PageTransfering);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Wizard.currentId() == TWizard::PageCreated; }, Patience));
        EXPECT_EQ(Wizard.NotebookSide->ActivePage(), QStringLiteral("Default"));
        Wizard.button(QWizard::FinishButton)->click();
        EXPECT_FALSE(Wizard.isVisible());
    }

    TGaugeWorld World;
    TPanelHost Host;
    TPtyGauge Sim;
    TFormGaugeComms Panel;
    TFormWelcomeScreenWizard64 Wizard;
};

} // namespace WelcomeWizardTest

// The Aspen mk4 through its connection panel's download thread: the picture
// written to the gauge's flash equals the dithered picture bit for bit; "No
// welcome screen" erases it.
TEST(WelcomeScreenWizard, AnAspenMk4KeepsTheDitheredPicture)
{
    TMk4Run r;
    ASSERT_TRUE(r.Connect());
    QTemporaryDir dir;
    const QString file = WritePicture(dir.filePath(QStringLiteral("logo.bmp")), {160, 100}, false);
    r.ChooseFile(file, false);
    r.Transfer();
    TScreenAspen stored;
    ASSERT_TRUE(StoredScreen(r.Sim, stored));
    EXPECT_EQ(stored.Width(), 128);
    EXPECT_EQ(stored.Height(), 64);
    EXPECT_EQ(Rows(stored), Expected(file, 128, 64, false));
    EXPECT_EQ(Rows(stored), Rows(r.Wizard.Screen));

    r.ChooseFile(QString(), true);
    r.Transfer();
    r.Sim.Locked([](TSimPacketGauge &g) {
        for (int p = 0; p < g.ScreenPages(); ++p)
            EXPECT_EQ(g.FlashPage(g.FirstScreenPage() + p), QByteArray(TSimPacketGauge::PageSize, char(0xFF)));
        return 0;
    });
}

// A transfer asked for while the thread still reads the gauge's batch list
// is not lost when the list step ends: the screen reaches the gauge, then
// the list is shown and the thread waits.
TEST(WelcomeScreenWizard, ATransferAskedWhileTheBatchListIsReadIsWritten)
{
    TMk4Run r;
    QTemporaryDir dir;
    const QString file = WritePicture(dir.filePath(QStringLiteral("logo.bmp")), {160, 100}, false);
    r.ChooseFile(file, true);
    r.TransferWhileTheListIsRead();
    ASSERT_TRUE(ProcessEventsUntil([&] { return r.Wizard.currentId() == TWizard::PageCreated; }, Patience))
        << "the screen was written";
    TScreenAspen stored;
    ASSERT_TRUE(StoredScreen(r.Sim, stored));
    EXPECT_EQ(Rows(stored), Expected(file, 128, 64, true));
    ASSERT_TRUE(ProcessEventsUntil([&] { return r.Panel.ListViewGauge->topLevelItemCount() == 1; }, Patience));
    ASSERT_TRUE(ProcessEventsUntil([&] { return r.Panel.Thread()->GetState() == GaugeState::Idle; }, Patience));
    EXPECT_TRUE(r.World.Env.Prompts->Messages.isEmpty()) << r.World.Env.Prompts->Messages.join(u'|').toStdString();
    r.Wizard.button(QWizard::FinishButton)->click();
}

// The connection ends while the wizard waits for its screen to be written
// (disconnected, no error): the wait ends with a message and the wizard
// closes; the gauge keeps its screen.
TEST(WelcomeScreenWizard, AConnectionEndingWhileTheTransferWaitsEndsTheWait)
{
    TMk4Run r;
    QByteArray before;
    r.Sim.Locked([&](TSimPacketGauge &g) {
        for (int p = 0; p < g.ScreenPages(); ++p)
            before += g.FlashPage(g.FirstScreenPage() + p);
        return 0;
    });
    r.ChooseFile(QString(), true);
    r.TransferWhileTheListIsRead([&] { r.Panel.DisconnectGauge(false); });
    ASSERT_TRUE(ProcessEventsUntil([&] { return !r.Wizard.isVisible(); }, Patience)) << "the wait ended";
    EXPECT_FALSE(r.Wizard.TransferPending());
    EXPECT_EQ(r.Panel.Thread(), nullptr);
    EXPECT_EQ(r.World.Env.Prompts->Messages, QStringList{LoadResString(SWelcomeConnectionEnded)});
    QByteArray after;
    r.Sim.Locked([&](TSimPacketGauge &g) {
        for (int p = 0; p < g.ScreenPages(); ++p)
            after += g.FlashPage(g.FirstScreenPage() + p);
        return 0;
    });
    EXPECT_EQ(after, before);
}

// A design drawn in Panelwright (its window driven headless: strokes with
// the mouse, text placed, a stroke undone, saved) is imported by the wizard
// and sent to the Aspen mk4: the gauge keeps the design bit for bit.
TEST(WelcomeScreenWizard, APanelwrightDesignReachesTheGaugeBitForBit)
{
    PanelwrightTestSupport::TPromptGuard prompts;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("design.bmp"));
    Panelwright::TFormMain form(QSize(128, 64));
    TScreenAspen design;
    {
        using namespace PanelwrightTestSupport;
        QWidget *edit = form.ScreenAspenEditMain;
        edit->resize(1000, 500);
        auto cell = [&](int x, int y) {
            form.ScreenAspenEditMain->Fit();
            const QRect area(0, 0, form.ScreenAspenEditMain->DrawnWidth(), form.ScreenAspenEditMain->DrawnHeight());
            return form.Image().PixelCell(x, y, area).center();
        };
        auto stroke = [&](QPoint from, QPoint to) {
            Press(edit, cell(from.x(), from.y()));
            for (int x = from.x() + 1; x <= to.x(); ++x)
                Move(edit, cell(x, from.y() + (to.y() - from.y()) * (x - from.x()) / std::max(1, to.x() - from.x())));
            Release(edit, cell(to.x(), to.y()));
        };
        stroke({4, 4}, {60, 20});
        stroke({70, 50}, {120, 50});
        const Panelwright::TScreenAspen beforeUndo = form.Image();
        stroke({5, 60}, {100, 30});
        form.Undo();
        ASSERT_TRUE(form.Image().SamePixels(beforeUndo));
        prompts->Modals = {[](QDialog &dialog) {
            auto &text = dynamic_cast<Panelwright::TFormText &>(dialog);
            text.MemoText->setPlainText(QStringLiteral("Tessaly"));
            text.ComboBoxFontSize->setCurrentText(QStringLiteral("12"));
            return int(QDialog::Accepted);
        }};
        form.Text();
        ASSERT_TRUE(form.Placing());
        Move(edit, cell(20, 45), Qt::NoButton);
        Press(edit, cell(20, 45));
        Release(edit, cell(20, 45));
        ASSERT_FALSE(form.Placing());
        prompts->SaveNames = {file};
        ASSERT_TRUE(form.SaveDesign());
        design.SetSize(128, 64);
        int ink = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                design.SetPixel(x, y, form.Image().PixelOn(x, y));
                ink += form.Image().PixelOn(x, y) ? 1 : 0;
            }
        EXPECT_GT(ink, 100) << "strokes and text";
    }

    TMk4Run r;
    ASSERT_TRUE(r.Connect());
    r.ChooseFile(file, true);
    EXPECT_EQ(Rows(r.Wizard.Screen), Rows(design)) << "imported as drawn";
    r.Transfer();
    TScreenAspen stored;
    ASSERT_TRUE(StoredScreen(r.Sim, stored));
    EXPECT_EQ(Rows(stored), Rows(design));
}

namespace WelcomeWizardTest {

// A placeable Windows metafile of one black bitmap, w x h pixels at 96 per
// inch; with `undrawable` its bitmap record gets a function the program
// does not draw.
QString WriteMetafile(const QString &path, int w, int h, bool undrawable)
{
    QImage black(w, h, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray body = WmfFromImage(black, w, h);
    if (undrawable) {
        // Records follow the 18-byte header: a 32-bit size in words, then the function.
        for (int at = 18; at + 6 <= body.size();) {
            const quint32 words = quint32(std::uint8_t(body[at])) | quint32(std::uint8_t(body[at + 1])) << 8 |
                                  quint32(std::uint8_t(body[at + 2])) << 16 | quint32(std::uint8_t(body[at + 3])) << 24;
            const int function = std::uint8_t(body[at + 4]) | std::uint8_t(body[at + 5]) << 8;
            if (function == 0x0F43) { // StretchDIBits
                body[at + 4] = char(0x77);
                body[at + 5] = char(0x07);
                break;
            }
            if (words < 3)
                break;
            at += int(words) * 2;
        }
    }
    QByteArray header(22, '\0');
    auto put16 = [&](int at, int v) {
        header[at] = char(v & 0xFF);
        header[at + 1] = char((v >> 8) & 0xFF);
    };
    put16(0, 0xCDD7);
    put16(2, 0x9AC6);
    put16(10, w);
    put16(12, h);
    put16(14, 96);
    int sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= std::uint8_t(header[i]) | std::uint8_t(header[i + 1]) << 8;
    put16(20, sum);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header + body);
    return path;
}

} // namespace WelcomeWizardTest

// A metafile the program draws is scaled like any picture; one it cannot
// draw is refused with a message and the screen stays as it was (its
// stand-in frame never reaches the gauge).
TEST(WelcomeScreenWizard, MetafilesDrawnOrRefused)
{
    TWizardRun r;
    r.ImportTo(WriteMetafile(r.Dir.filePath(QStringLiteral("drawn.wmf")), 240, 120, false));
    ASSERT_EQ(r.Page(), TWizard::PageAspect);
    EXPECT_TRUE(r.Env.Prompts->Messages.isEmpty());
    EXPECT_EQ(Rows(r.Wizard->Screen), RectRows(128, 64, {0, 0, 128, 64}));

    r.Back();
    const std::string before = Rows(r.Wizard->Screen);
    r.Wizard->EditFilenameImport->setText(WriteMetafile(r.Dir.filePath(QStringLiteral("odd.wmf")), 240, 120, true));
    r.Next();
    EXPECT_EQ(r.Page(), TWizard::PageAspect);
    ASSERT_EQ(r.Env.Prompts->Messages.size(), 1);
    EXPECT_TRUE(r.Env.Prompts->Messages[0].startsWith(
        QStringLiteral("This metafile uses drawing commands that cannot be shown")));
    EXPECT_EQ(Rows(r.Wizard->Screen), before);
}
