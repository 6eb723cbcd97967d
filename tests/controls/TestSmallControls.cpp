/*
 * Drives a handful of small widgets one at a time, mostly through setters and synthetic mouse
 * events, then checks their state, callback counts or grabbed pixels. Callbacks are lambdas that
 * capture locals of the test by reference, so counters and record lists are declared before the
 * calls that raise events. Two tests need more care: the link label one replaces the shell handler
 * and puts the previous one back, and the folder one runs a blocking dialog that only a timer
 * armed beforehand can close. Pixel checks compare against a colour, a reference image or a second
 * widget set up the same way.
 */
#include "controls/misc/Animate2.h"
#include "controls/misc/BrwsFldr.h"
#include "controls/misc/UnitNotebookDB.h"
#include "controls/misc/UnitSelectableLabel.h"
#include "controls/misc/chdXPPanel.h"
#include "controls/misc/mUrlLabel.h"
#include "controls/misc/uRichEditWithLinks.h"
#include "platform/UnitShellExecute.h"
#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace TestSmallControls {

TEST(AnimateBitmap, FramesWrapAndChangesAreReportedOnce)
{
    TAnimateBitmap a;
    EXPECT_EQ(a.size(), QSize(30, 30));
    EXPECT_EQ(a.TransparentColor(), -1);
    EXPECT_TRUE(a.Loop());
    a.SetFrameCount(7);
    int changes = 0;
    a.OnChangeFrame = [&](QObject *) { ++changes; };
    struct Case
    {
        int set, expect;
    };
    // Values past the end wrap by remainder, so with 7 frames 9 gives 2 and 14 gives 0. Negative
    // values do not: both -1 and -5 land on the last frame, 6, where a true modulo would turn -5
    // into 2.
    for (const Case c : {Case{-1, 6}, Case{9, 2}, Case{2, 2}, Case{14, 0}, Case{-5, 6}}) {
        a.SetFrame(c.set);
        EXPECT_EQ(a.Frame(), c.expect) << c.set;
    }
    // From frame 0 the path is 6, 2, 2, 0, 6; the second 2 is the one step of the five that
    // changes nothing.
    EXPECT_EQ(changes, 4) << "setting the current frame again raises nothing";
}

TEST(AnimateBitmap, PlaysBackAndForthAndStopsAtEachEndWithoutLoop)
{
    // Ticks by hand instead of waiting for the timer, and gives up as soon as Play() turns false.
    // The length of the returned list therefore also tells at which tick playback ended.
    auto run = [](TAnimateBitmap &a, int ticks) {
        std::vector<int> seen;
        for (int i = 0; i < ticks && a.Play(); ++i) {
            a.Tick();
            seen.push_back(a.Frame());
        }
        return seen;
    };
    TAnimateBitmap a;
    a.SetFrameCount(7);
    a.SetInterval(200);
    a.SetPlay(true);
    EXPECT_TRUE(a.TimerActive());
    // With looping on, the direction turns at frames 6 and 0 and neither end frame is shown twice
    // in a row.
    EXPECT_EQ(run(a, 14), (std::vector<int>{1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1, 2}));

    TAnimateBitmap once;
    once.SetFrameCount(7);
    once.SetLoop(false);
    once.SetInterval(100);
    once.SetPlay(true);
    // Twenty ticks are allowed but six are used: the tick that reaches frame 6 also clears Play,
    // or the list would hold a seventh entry.
    EXPECT_EQ(run(once, 20), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(once.Play());
    once.SetPlay(true); // started at the end: runs back to 0
    EXPECT_EQ(run(once, 20), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(once.Play());
}

// The timer needs both Play and an interval above zero. Either setter can be the one that
// completes or breaks the pair, so both orders are tried.
TEST(AnimateBitmap, TimerRunsOnlyWhilePlayingWithAnInterval)
{
    TAnimateBitmap a;
    a.SetPlay(true);
    EXPECT_FALSE(a.TimerActive()) << "interval 0 starts no timer";
    a.SetInterval(200);
    EXPECT_TRUE(a.TimerActive());
    a.SetInterval(0);
    EXPECT_FALSE(a.TimerActive());
    EXPECT_EQ(a.Interval(), 0);
    // Stopping playback ends the timer but keeps the interval, so a later SetPlay(true) has 50 to
    // work with.
    a.SetInterval(50);
    a.SetPlay(false);
    EXPECT_FALSE(a.TimerActive());
    EXPECT_EQ(a.Interval(), 50);
}

TEST(AnimateBitmap, DrawsTheFrameItShowsWithItsTransparentColour)
{
    TTestWindow w(QSize(100, 60));
    auto *a = new TAnimateBitmap(w.get());
    a->move(10, 10);
    // Three frames of 30 pixels lie side by side, so column x of frame f is at 30 * f + x. The
    // height of 20 differs from the default 30, which makes the resize by SetBitMap visible.
    QImage strip(90, 20, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, QColor(255, 0, 255)};
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                strip.setPixelColor(30 * f + x, y, colours[f]);
    a->SetBitMap(strip);
    EXPECT_EQ(a->height(), 20);
    a->SetFrameCount(3);
    w.Show();
    EXPECT_TRUE(SameColour(Grab(a).pixelColor(5, 5), Qt::red));
    a->SetFrame(1);
    EXPECT_TRUE(SameColour(Grab(a).pixelColor(5, 5), Qt::green));
    a->SetFrame(2);
    // Frame 2 is plain fuchsia, so once that colour is transparent the window's background must
    // show through at the sampled point.
    a->SetTransparentColor(clFuchsia);
    EXPECT_TRUE(SameColour(Grab(a).pixelColor(5, 5), TestBackground()));
    // A null image takes the widget back to its default height and a white face.
    a->SetBitMap(QImage());
    EXPECT_EQ(a->height(), 30);
    EXPECT_TRUE(SameColour(Grab(a).pixelColor(5, 5), Qt::white));
}

TEST(UrlLabel, LooksLikeALinkAndOpensItsTarget)
{
    std::vector<TShellRequest> opened;
    // Requests are recorded instead of carried out, and returning true reports success to the
    // label. The previous handler is kept for the end of the test.
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        opened.push_back(r);
        return true;
    });
    TTestWindow w;
    auto *label = new TmUrlLabel(w.get());
    label->setObjectName(QStringLiteral("mUrlLabel1"));
    label->setText(QStringLiteral("mUrlLabel1"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().underline());
    EXPECT_TRUE(SameColour(label->FontColor(), QColor(0, 0, 255)));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->ActiveColor(), clPurple);
    // The first SetURL finds a caption equal to the object name and replaces it. The second finds
    // a caption that differs from the name and leaves it alone.
    label->SetURL(QStringLiteral("https://example.com/licence"));
    EXPECT_EQ(label->text(), QStringLiteral("https://example.com/licence")) << "caption followed the URL";
    label->SetURL(QStringLiteral("https://example.com/other"));
    EXPECT_EQ(label->text(), QStringLiteral("https://example.com/licence"));
    label->resize(200, 20);
    w.Show();

    struct Case
    {
        QString url, caption;
        QString opened; // empty: nothing
    };
    const Case cases[] = {
        {QStringLiteral("  https://example.com/a "), QStringLiteral("x"), QStringLiteral("https://example.com/a")},
        {QString(), QStringLiteral(" www.example.com "), QStringLiteral("http://www.example.com")},
        {QString(), QStringLiteral("help@example.com"), QStringLiteral("mailto:help@example.com")},
        {QString(), QStringLiteral("  "), QString()},
    };
    int clicks = 0;
    label->OnClick = [&](QObject *) { ++clicks; };
    for (const Case &c : cases) {
        opened.clear();
        // The caption is set after the URL, because SetURL may rewrite it.
        label->SetURL(c.url);
        label->setText(c.caption);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opened.empty()) << c.caption.toStdString();
        } else {
            ASSERT_EQ(opened.size(), 1u) << c.caption.toStdString();
            EXPECT_EQ(opened[0].Target, c.opened);
        }
    }
    // OnClick is raised for all four clicks, including the one that had nothing to open.
    EXPECT_EQ(clicks, 4);
    SetShellHandler(previous);

    // Hover colour, and the colour from before afterwards.
    QPalette pal = label->palette();
    // A colour that is neither the default blue nor the hover purple shows that leaving restores
    // the colour found on entry, not a fixed one.
    pal.setColor(QPalette::WindowText, QColor(1, 2, 3));
    label->setPalette(pal);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    // Enter and leave events are sent straight to the label, so the result does not hang on where
    // the real pointer is.
    QApplication::sendEvent(label, &enter);
    EXPECT_TRUE(SameColour(label->FontColor(), QColor(128, 0, 128)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_TRUE(SameColour(label->FontColor(), QColor(1, 2, 3)));
}

// Drawn as a plain label until pressed on, it must look and measure as a
// selectable one does, and the first press must already select.
TEST(SelectableLabel, LooksAsASelectableLabelAndSelectsFromTheFirstPress)
{
    // Renders onto a white image of fixed format, so that two labels can be compared pixel by
    // pixel with ==.
    auto shot = [](QWidget &w) {
        QImage image(w.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        w.render(&p);
        return image;
    };
    // Qt keeps the button that caused an event apart from the buttons held down. A drag move thus
    // has no causing button but the left one held, and a release names the left button with none
    // held any more.
    auto send = [](QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    };
    for (const QString &text : {QStringLiteral("120.3 \u00b5m"), QStringLiteral("-"), QStringLiteral("100000")}) {
        TSelectableLabel lazy(text);
        QLabel eager(text);
        eager.setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Font and alignment are the same on both labels, so a difference in size hint or picture
        // can come only from the late switch to selectable text.
        for (QLabel *l : {static_cast<QLabel *>(&lazy), &eager}) {
            l->setFont(TestFont());
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        EXPECT_FALSE(lazy.textInteractionFlags() & Qt::TextSelectableByMouse) << "selectable once pressed on";
        EXPECT_EQ(lazy.sizeHint(), eager.sizeHint()) << text.toStdString();
        for (QLabel *l : {static_cast<QLabel *>(&lazy), &eager}) {
            l->resize(120, l->sizeHint().height());
            l->show();
        }
        const QImage before = shot(lazy);
        EXPECT_EQ(before, shot(eager)) << text.toStdString();

        // Dragged over from its right end to its left: the whole text.
        const int y = lazy.height() / 2;
        // This press is the label's first contact with the mouse. It must make the text selectable
        // and also start the selection, or the move that follows would have no anchor to select
        // from.
        send(lazy, QEvent::MouseButtonPress, QPoint(lazy.width() - 1, y), Qt::LeftButton, Qt::LeftButton);
        send(lazy, QEvent::MouseMove, QPoint(0, y), Qt::NoButton, Qt::LeftButton);
        send(lazy, QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(lazy.textInteractionFlags(), eager.textInteractionFlags());
        EXPECT_EQ(lazy.focusPolicy(), eager.focusPolicy());
        EXPECT_EQ(lazy.selectedText(), text);
        // The selection highlight would alter the picture, so it is cleared before the comparison
        // with the shot taken earlier.
        lazy.setSelection(0, 0);
        EXPECT_EQ(shot(lazy), before) << "the same picture once selectable";
    }
}

TEST(RichEditWithLinks, LeftClickOnALinkReportsItsRangeAndText)
{
    TTestWindow w(QSize(400, 120));
    auto *edit = new TRichEditWithLinks(w.get());
    edit->setGeometry(0, 0, 400, 120);
    edit->setPlainText(QStringLiteral("Read the standard licensing terms here."));
    const QString text = edit->toPlainText();
    // Selects the word and links the selection. An index into the plain text serves as a document
    // position here because the text is a single plain paragraph.
    auto linkWord = [&](const QString &word) {
        QTextCursor c = edit->textCursor();
        const int at = int(text.indexOf(word));
        c.setPosition(at);
        c.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        edit->SetSelLink(true);
    };
    linkWord(QStringLiteral("standard"));
    linkWord(QStringLiteral("terms"));
    QTextCursor start = edit->textCursor();
    start.setPosition(0);
    edit->setTextCursor(start);
    // The selection is empty here, so switching the link off must leave both linked words as they
    // are; the clicks below rely on that.
    edit->SetSelLink(false);
    w.Show();

    std::vector<std::tuple<int, int, QString>> clicks;
    edit->OnHyperlinkClicked = [&](QObject *, int a, int b, const QString &t) { clicks.emplace_back(a, b, t); };
    // Takes the middle of the caret at pos and moves 3 pixels right, so the point falls inside the
    // character after pos and not on the boundary between two.
    auto pointAt = [&](int pos) {
        QTextCursor c(edit->document());
        c.setPosition(pos);
        return edit->viewport()->mapTo(edit->viewport(), edit->cursorRect(c).center() + QPoint(3, 0));
    };
    const int standard = int(text.indexOf(QStringLiteral("standard")));
    const int terms = int(text.indexOf(QStringLiteral("terms")));
    // Of the four clicks only the first and last count: the second uses the right button and the
    // third hits a word without a link.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(standard + 2));
    QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, pointAt(terms + 1));
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(text.indexOf(QStringLiteral("licensing")) + 2));
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(terms + 1));
    using C = std::tuple<int, int, QString>;
    // The end of the range is exclusive. "standard" starts at 9 and has 8 letters, giving 9 to 17;
    // "terms" gives 28 to 33.
    EXPECT_EQ(clicks, (std::vector<C>{{standard, standard + 8, QStringLiteral("standard")},
                                     {terms, terms + 5, QStringLiteral("terms")}}));

    // Link format: blue and underlined; switched off, back to the plain look.
    QTextCursor c(edit->document());
    // With no selection, charFormat() describes the character before the cursor, so one past the
    // start reads the word's first letter.
    c.setPosition(standard + 1);
    EXPECT_TRUE(c.charFormat().isAnchor());
    EXPECT_TRUE(c.charFormat().fontUnderline());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    c.setPosition(standard);
    c.setPosition(standard + 8, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    edit->SetSelLink(false);
    // The editor holds its own copy of the cursor, so moving this one only reads the format and
    // leaves the editor's selection alone.
    c.setPosition(standard + 1);
    EXPECT_FALSE(c.charFormat().isAnchor());
    EXPECT_FALSE(c.charFormat().fontUnderline());
}

TEST(BrowseForFolder, ChosenFolderBecomesThePathAndCancelKeepsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Site A")));
    // Paths are compared as strings below, so this one is brought to Qt's normal form first.
    const QString site = QDir::cleanPath(dir.filePath(QStringLiteral("Site A")));

    struct Case
    {
        bool accept;
        bool statusExpected;
        bool newStyle;
    };
    for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
        TBrowseForFolder browse;
        browse.Path = site;
        browse.Title = QStringLiteral("Choose a folder");
        browse.StatusText = QStringLiteral("Where the batches go");
        browse.NewDialogStyle = c.newStyle;
        int positions = 0;
        browse.OnSetPosition = [&](QObject *, int &left, int &top, int, int) {
            ++positions;
            left = 40;
            top = 30;
        };
        bool statusSeen = false, okEnabled = false;
        QString title;
        // Execute blocks until the dialog closes, so whatever needs the open dialog happens in
        // this callback, which must also close it. It is armed before Execute for that reason. A
        // failing ASSERT in here leaves only the lambda, not the test.
        QTimer::singleShot(50, [&] {
            QFileDialog *d = browse.Dialog();
            ASSERT_NE(d, nullptr);
            QApplication::processEvents();
            title = d->windowTitle();
            statusSeen = d->findChild<QLabel *>(QStringLiteral("statusText")) != nullptr;
            auto *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
            okEnabled = ok && ok->isEnabled();
            // QFileDialog keeps accept() protected, so it is invoked by name through the meta
            // object; reject() is public.
            if (c.accept)
                QMetaObject::invokeMethod(d, "accept");
            else
                d->reject();
        });
        const QString before = browse.Path;
        const bool chosen = browse.Execute();
        EXPECT_EQ(chosen, c.accept);
        // The dialog starts at Path, so accepting without moving elsewhere yields the same folder,
        // and cancelling leaves the value untouched.
        EXPECT_EQ(browse.Path, c.accept ? site : before);
        EXPECT_EQ(title, QStringLiteral("Choose a folder"));
        EXPECT_EQ(statusSeen, c.statusExpected) << "new dialog style shows no status";
        EXPECT_TRUE(okEnabled);
        EXPECT_EQ(positions, 1);
    }
}

TEST(BrowseForFolder, OkFollowsTheSelectionUnlessTheEventDecides)
{
    QTemporaryDir dir;
    TBrowseForFolder browse;
    // Without a handler the folder has to exist: a missing one and an empty path both disable OK.
    EXPECT_TRUE(browse.SelectionChanged(dir.path()));
    EXPECT_FALSE(browse.SelectionChanged(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(browse.SelectionChanged(QString()));
    QString seen;
    // Once a handler is set its enableOk decides, so even a name that is no folder path, such as
    // "Network", is accepted.
    browse.OnSelChanged = [&](QObject *, const QString &path, bool &enableOk) {
        seen = path;
        enableOk = true;
    };
    EXPECT_TRUE(browse.SelectionChanged(QStringLiteral("Network")));
    EXPECT_EQ(seen, QStringLiteral("Network"));
}

TEST(XPPanel, ThemedPanelDrawsTheBandBackgroundFromItsOffset)
{
    TThemeGuard themes(true);
    TTestWindow w(QSize(200, 60));
    auto *panel = new TchdXPPanel(w.get());
    panel->setGeometry(50, 0, 100, 40);
    EXPECT_FALSE(panel->Themed);
    w.Show();
    const QImage plain = Grab(panel);
    // Themes are on, yet the panel fills all 4000 pixels with the button face, because its own
    // Themed flag is still off.
    EXPECT_EQ(CountColour(plain, plain.rect(), ColorToRGB(clBtnFace)), 100 * 40);
    panel->Themed = true;
    panel->ThemeXOffset = 50;
    // The theme rectangle starts ThemeXOffset pixels left of the panel and ends at its lower right
    // corner: from -50 to 99, which is 150 wide.
    EXPECT_EQ(panel->ThemeRect(), QRect(QPoint(-50, 0), QPoint(99, 39)));
    panel->update();
    // The reference is the whole 150-pixel band drawn once; the panel must match its last 100
    // columns, from x = 50.
    QImage expected(150, 40, QImage::Format_RGB32);
    expected.fill(ColorToRGB(clBtnFace));
    {
        QPainter p(&expected);
        ThemeServices().DrawElement(p, {TThemedPart::RebarBackground, TThemedState::Normal}, QRect(0, 0, 150, 40),
                                    panel);
    }
    EXPECT_EQ(Grab(panel), expected.copy(50, 0, 100, 40)) << "continues the band to its left";
    // Themed stays true here, so the plain picture can only come from the themes being off.
    TThemeGuard off(false);
    panel->update();
    EXPECT_EQ(Grab(panel), plain);
}

TEST(NotebookDB, ShowsOnePageByIndexOrName)
{
    TNotebookDB book;
    book.AddPage(QStringLiteral("Text"));
    book.AddPage(QStringLiteral("Image"));
    int changes = 0;
    book.OnPageChanged = [&](QObject *) { ++changes; };
    book.SetActivePage(QStringLiteral("Image"));
    EXPECT_EQ(book.PageIndex(), 1);
    book.SetPageIndex(1);
    book.SetPageIndex(5);
    EXPECT_EQ(book.ActivePage(), QStringLiteral("Image"));
    // Only the move to "Image" counts. Setting index 1 again changes nothing, and index 5 is out
    // of range and ignored.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(book.Pages(), (QStringList{QStringLiteral("Text"), QStringLiteral("Image")}));
}

} // namespace TestSmallControls
