// The main window's file commands in a real X session, every gesture sent
// through the X server by xdotool: files dragged from the list onto the
// tree's folders (a move, with Ctrl a copy, onto their own folder nothing),
// Delete asking about the focused side (a tree folder or the list's
// entries), by its button and by its key several times in a row, twenty
// batches selected without the window growing, Ctrl+A on thousands of
// files, and the language menu restarting into German.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitShellExecute.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace CommandsInAWindowTest {

using X11Drive::ClickAt;
using X11Drive::Patience;
using X11Drive::SaveBatch;
using X11Drive::Screenshot;
using X11Drive::Xdo;

QString Plate(int i)
{
    return QStringLiteral("Hull plate number %1 port side aft").arg(i, 2, 10, QLatin1Char('0'));
}

struct Fixture : X11Drive::TProgramInAWindow
{
    Fixture()
    {
        QDir().mkpath(Data + QStringLiteral("Site A"));
        QDir().mkpath(Data + QStringLiteral("Site B"));
        for (int i = 1; i <= 20; ++i)
            SaveBatch(Data + Plate(i) + QStringLiteral(".tsb"), 5 + i % 9, 200 + i);
    }
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(TProgramInAWindow::Start({QSize(1100, 760), true, false}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Pane->FileList.Count() >= 20; }, Patience));
    }
    QTreeWidgetItem *Node(const QString &relative) const
    {
        return Main->FindFolderNode(Main->GetDataFolder(), Data + relative + u'/', Main->DataNode);
    }
    // A point on a tree node's caption, on the screen.
    QPoint Global(QTreeWidgetItem *node) const
    {
        Main->TreeViewMain->scrollToItem(node);
        const QRect r = Main->TreeViewMain->visualItemRect(node);
        return Main->TreeViewMain->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y()));
    }
    int Row(const QString &caption) const
    {
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == caption)
                return i;
        return -1;
    }
    // A point on a row's caption, on the screen; the row is scrolled into
    // view first (a row past the list's visible part has no place to click).
    QPoint GlobalRow(const QString &caption) const
    {
        const QModelIndex index = Pane->Model->index(Row(caption), 0);
        Pane->ListViewLocal->scrollTo(index);
        const QRect r = Pane->ListViewLocal->visualRect(index);
        return Pane->ListViewLocal->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
    }
    void Click(QPoint at, const QStringList &keys = {}) const
    {
        QStringList args{"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())};
        for (const QString &key : keys)
            args << QStringList{"keydown", key};
        args << QStringList{"click", "1"};
        for (const QString &key : keys)
            args << QStringList{"keyup", key};
        ASSERT_TRUE(Xdo(args));
    }
    // The toolbar's Delete, once the window's rules have caught up with the
    // click before (they are evaluated a turn of the event loop later). The
    // button takes no focus, so the side that had it is the one asked about.
    void ClickDelete(bool onTree) const
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Main->TreeHasFocus() == onTree && Main->ActionDeleteFolderFile->isEnabled() &&
                       (onTree || !Pane->SelectedRows().isEmpty());
            },
            Patience))
            << "tree focus " << Main->TreeHasFocus() << ", selected rows " << Pane->SelectedRows().size();
        const QList<QToolButton *> buttons = Main->ToolButtonsOf(Main->ActionDeleteFolderFile);
        ASSERT_FALSE(buttons.isEmpty());
        ASSERT_TRUE(buttons.first()->isVisible());
        ASSERT_TRUE(X11Drive::Click(*buttons.first()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Env.Prompts->Messages.isEmpty(); }, Patience))
            << "no question; tree focus " << Main->TreeHasFocus() << ", selected rows "
            << Pane->SelectedRows().size();
    }
    // Ctrl+D, Delete's key, as soon as the clicks before it were seen (a
    // person does not wait for the window's rules), then the question.
    void PressDelete() const
    {
        ASSERT_TRUE(Xdo({"key", "ctrl+d"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Env.Prompts->Messages.isEmpty(); }, Patience))
            << "no question; tree focus " << Main->TreeHasFocus() << ", list focus " << Main->FileListHasFocus()
            << ", selected rows " << Pane->SelectedRows().size() << ", Delete enabled "
            << Main->ActionDeleteFolderFile->isEnabled();
    }
    void Drag(QPoint from, QPoint to, bool ctrl) const
    {
        QString why;
        ASSERT_TRUE(X11Drive::Drag(from, to, Main->TreeViewMain->viewport(), ctrl, &why)) << why.toStdString();
    }
};

TEST(CommandsInAWindow, FilesDraggedFromTheListOntoTreeFoldersMoveOrCopy)
{
    Fixture f;
    f.Start();
    const QString one = Plate(1);
    const QString two = Plate(2);
    ASSERT_GE(f.Row(one), 0);

    // The press selects the row and the drag takes it along.
    f.Drag(f.GlobalRow(one), f.Global(f.Node(QStringLiteral("Site A"))), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.Data + QStringLiteral("Site A/") + one + ".tsb"); },
                                Patience))
        << "a plain drag within one disk moves the file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    EXPECT_FALSE(QFileInfo::exists(f.Data + one + ".tsb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Row(one) < 0; }, Patience)) << "the list follows the disk";

    f.Drag(f.GlobalRow(two), f.Global(f.Node(QStringLiteral("Site B"))), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.Data + QStringLiteral("Site B/") + two + ".tsb"); },
                                Patience))
        << "a drag with Ctrl copies the file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    EXPECT_TRUE(QFileInfo::exists(f.Data + two + ".tsb"));
    EXPECT_FALSE(QFileInfo::exists(f.Data + QStringLiteral("Site A/") + two + ".tsb"));

    // Onto the folder it lies in (the Data node): nothing happens.
    const QStringList before = QDir(f.Data).entryList(QDir::Files);
    f.Drag(f.GlobalRow(two), f.Global(f.Main->DataNode), false);
    QCoreApplication::processEvents(); // a drop's work is posted from the drag
    EXPECT_FALSE(f.Main->FileOperationRunning());
    EXPECT_EQ(QDir(f.Data).entryList(QDir::Files), before);
    EXPECT_EQ(f.Main->DropHighlight(), nullptr);
    EXPECT_TRUE(f.Env.Prompts->Messages.isEmpty()) << f.Env.Prompts->Messages.join(u'\n').toStdString();
}

TEST(CommandsInAWindow, DeleteAsksAboutTheTreeFolderOrTheListsEntriesByFocus)
{
    // Each case in a program of its own: what was picked, the answer, the
    // question, and the files that must (not) be there afterwards.
    const struct
    {
        const char *What;
        QStringList Rows; // list rows clicked (with Ctrl after the first); none: the "Site B" node
        QMessageBox::StandardButton Answer;
        QString Question;
        QStringList Gone;
        QStringList Kept;
    } cases[] = {
        {"a tree folder, No",
         {},
         QMessageBox::No,
         QStringLiteral("Are you sure you want to remove the folder named 'Site B' and all its contents?"),
         {},
         {QStringLiteral("Site B/Inside.tsb")}},
        {"three list rows, Yes",
         {Plate(3), Plate(5), Plate(7)},
         QMessageBox::Yes,
         QStringLiteral("Are you sure you want to delete these 3 items?"),
         {Plate(3) + ".tsb", Plate(5) + ".tsb", Plate(7) + ".tsb"},
         {Plate(4) + ".tsb", QStringLiteral("Site B/Inside.tsb")}},
        {"one list row, No",
         {Plate(4)},
         QMessageBox::No,
         QStringLiteral("Are you sure you want to delete '%1'?").arg(Plate(4)),
         {},
         {Plate(4) + ".tsb"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Fixture f;
        SaveBatch(f.Data + QStringLiteral("Site B/Inside.tsb"), 6);
        f.Start();
        if (c.Rows.isEmpty()) {
            QTreeWidgetItem *site = f.Node(QStringLiteral("Site B"));
            f.Click(f.Global(site));
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->currentItem() == site; }, Patience));
        } else {
            for (int i = 0; i < c.Rows.size(); ++i) {
                f.Click(f.GlobalRow(c.Rows[i]), i == 0 ? QStringList() : QStringList{"ctrl"});
                ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == i + 1; }, Patience));
            }
        }
        f.Env.Prompts->Answers.push_back(c.Answer);
        ASSERT_NO_FATAL_FAILURE(f.ClickDelete(c.Rows.isEmpty()));
        EXPECT_EQ(f.Env.Prompts->Messages, QStringList{c.Question});
        if (!c.Gone.isEmpty())
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(f.Data + c.Gone.last()); }, Patience));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
        for (const QString &gone : c.Gone)
            EXPECT_FALSE(QFileInfo::exists(f.Data + gone)) << gone.toStdString();
        for (const QString &kept : c.Kept)
            EXPECT_TRUE(QFileInfo::exists(f.Data + kept)) << kept.toStdString();
        EXPECT_EQ(QDir(f.Data).entryList({"*.tsb"}, QDir::Files).size(), 20 - c.Gone.size());
    }
}

// Three deletes by keyboard in one program, each right after the clicks
// that pick what it acts on, the second and third right after a file
// operation: rows of the list, then one row, then a tree folder.
TEST(CommandsInAWindow, DeletesByKeyboardInARowAskAboutWhatWasJustPicked)
{
    Fixture f;
    SaveBatch(f.Data + QStringLiteral("Site B/Inside.tsb"), 6);
    f.Start();

    f.Click(f.GlobalRow(Plate(3)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 1; }, Patience));
    f.Click(f.GlobalRow(Plate(5)), {"ctrl"});
    f.Click(f.GlobalRow(Plate(7)), {"ctrl"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 3; }, Patience));
    f.Env.Prompts->Answers.push_back(QMessageBox::Yes);
    ASSERT_NO_FATAL_FAILURE(f.PressDelete());
    EXPECT_EQ(f.Env.Prompts->Messages.takeFirst(), QStringLiteral("Are you sure you want to delete these 3 items?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(f.Data + Plate(7) + ".tsb"); }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    for (int i : {3, 5, 7})
        EXPECT_FALSE(QFileInfo::exists(f.Data + Plate(i) + ".tsb")) << i;

    // One row, once the list shows the folder without the deleted ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Row(Plate(7)) < 0 && f.Row(Plate(4)) >= 0; }, Patience));
    f.Click(f.GlobalRow(Plate(4)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows() == QList<int>{f.Row(Plate(4))}; }, Patience));
    f.Env.Prompts->Answers.push_back(QMessageBox::Yes);
    ASSERT_NO_FATAL_FAILURE(f.PressDelete());
    EXPECT_EQ(f.Env.Prompts->Messages.takeFirst(),
              QStringLiteral("Are you sure you want to delete '%1'?").arg(Plate(4)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(f.Data + Plate(4) + ".tsb"); }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));

    // A tree folder: the question names it, and Yes deletes it with what it holds.
    QTreeWidgetItem *site = f.Node(QStringLiteral("Site B"));
    ASSERT_TRUE(site);
    f.Click(f.Global(site));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->currentItem() == site && f.Main->TreeHasFocus(); },
                                Patience));
    f.Env.Prompts->Answers.push_back(QMessageBox::Yes);
    ASSERT_NO_FATAL_FAILURE(f.PressDelete());
    EXPECT_EQ(f.Env.Prompts->Messages.takeFirst(),
              QStringLiteral("Are you sure you want to remove the folder named 'Site B' and all its contents?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(f.Data + QStringLiteral("Site B")); }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    EXPECT_TRUE(f.Env.Prompts->Messages.isEmpty()) << f.Env.Prompts->Messages.join(u'\n').toStdString();
    EXPECT_EQ(QDir(f.Data).entryList({"*.tsb"}, QDir::Files).size(), 16);
    EXPECT_TRUE(QFileInfo::exists(f.Data + QStringLiteral("Site A")));
}

TEST(CommandsInAWindow, TwentySelectedBatchesDoNotWidenTheWindow)
{
    Fixture f;
    f.Start();
    Settings().GetSetting(QStringLiteral("CombineToggle"))->SetAsBoolean(true);
    const int screen = f.Main->screen()->availableGeometry().width();
    f.Main->resize(std::min(1200, screen - 40), 760);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->width() <= screen; }, Patience));
    const int widthBefore = f.Main->frameGeometry().width();
    const int treeBefore = f.Main->TreeViewMain->width();

    // Click the first, Shift+click the last: twenty batches.
    f.Click(f.GlobalRow(Plate(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 1; }, Patience));
    f.Click(f.GlobalRow(Plate(20)), {"shift"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 20; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Pane->PreviewLoading(); }, Patience));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Main->frameGeometry().width(), widthBefore);
    EXPECT_LE(f.Main->frameGeometry().width(), screen);
    EXPECT_GE(f.Main->TreeViewMain->width(), treeBefore - 2) << "the tree keeps its room";
    Screenshot(*f.Main, "file-pane-twenty-batches");

    f.Click(f.GlobalRow(Plate(3)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 1; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Pane->PreviewLoading(); }, Patience));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Main->frameGeometry().width(), widthBefore);
}

TEST(CommandsInAWindow, CtrlAOnThousandsOfFilesSelectsAndReadsThemAll)
{
    Fixture f;
    const int count = 3000;
    QDir().mkpath(f.Data + QStringLiteral("Many"));
    for (int i = 0; i < count; ++i)
        SaveBatch(f.Data + QStringLiteral("Many/b%1.tsb").arg(i, 4, 10, QLatin1Char('0')), 3, 100 + i % 50);
    f.Start();
    QTreeWidgetItem *many = f.Node(QStringLiteral("Many"));
    ASSERT_TRUE(many);
    f.Click(f.Global(many));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->FileList.Count() == count; }, Patience));
    f.Click(f.GlobalRow(QStringLiteral("b0000")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == 1; }, Patience));

    // The longest time the event loop went without running a timer, from
    // the key press until the selection is shown (printed, not judged: the
    // speed targets are the benchmarks').
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start();
    ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows().size() == count; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !f.Pane->PreviewLoading() && f.Pane->FormViewBatch->BatchFile &&
                   f.Pane->FormViewBatch->BatchFile->Batches->Count() == count;
        },
        3 * Patience))
        << "the selection's files are read and shown";
    ticker.stop();
    std::printf("Ctrl+A on %d files: longest event-loop gap %lld ms, shown after %lld ms\n", count,
                static_cast<long long>(longest), static_cast<long long>(clock.elapsed()));
    Screenshot(*f.Main, "file-pane-ctrl-a-3000");
}

// The language is changed from the File menu's Language submenu by clicks.
// The restart is seen where the program hands it to the desktop (its own
// executable to start again); the start that follows is made here, in this
// process, the way the new process starts: it reads the saved language.
TEST(CommandsInAWindow, TheLanguageMenuRestartsIntoGermanWithTranslatedMenus)
{
    Fixture f;
    f.Env.InstallLanguages();
    f.Start();
    QMenu *file = f.Main->findChild<QMenu *>(QStringLiteral("MenuFile"));
    ASSERT_TRUE(file);
    QAction *german = nullptr;
    for (QAction *action : f.Main->MenuLanguage->actions())
        if (action->text() == QLatin1String("Deutsch"))
            german = action;
    ASSERT_TRUE(german) << "the shipped German file is offered";

    QMenuBar *bar = f.Main->menuBar();
    ASSERT_TRUE(ClickAt(*bar, bar->actionGeometry(file->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, Patience));
    ASSERT_TRUE(ClickAt(*file, file->actionGeometry(f.Main->MenuLanguage->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->MenuLanguage->isVisible(); }, Patience));
    Screenshot(*f.Main, "language-menu");

    std::vector<TShellRequest> requests;
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        requests.push_back(r);
        return true;
    });
    f.Env.Prompts->Answers.push_back(QMessageBox::Yes);
    ASSERT_TRUE(ClickAt(*f.Main->MenuLanguage, f.Main->MenuLanguage->actionGeometry(german).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->isVisible(); }, Patience)) << "the window closes to restart";
    ASSERT_EQ(f.Env.Prompts->Messages.size(), 1);
    EXPECT_EQ(f.Env.Prompts->Messages[0],
              QStringLiteral("Tessaly will have to be restarted to change to Deutsch. Do you want to continue?"));
    f.Program->Finish();
    f.Program.reset();
    SetShellHandler(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TShellRequest::StartProgram);
    EXPECT_EQ(requests[0].Target, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(requests[0].Arguments.isEmpty());

    // The next start speaks German.
    f.Env.Prompts->Messages.clear();
    f.Program = std::make_unique<TTessalyProgram>();
    f.Start();
    EXPECT_EQ(Localizer().CurrentLocale(), 1031u);
    QStringList titles;
    for (QAction *menu : f.Main->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Bearbeiten", "&Hilfe"}));
    EXPECT_EQ(f.Main->DataNode->text(0), QStringLiteral("Daten"));
    QMenu *datei = f.Main->findChild<QMenu *>(QStringLiteral("MenuFile"));
    ASSERT_TRUE(datei);
    bar = f.Main->menuBar();
    ASSERT_TRUE(ClickAt(*bar, bar->actionGeometry(datei->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return datei->isVisible(); }, Patience));
    EXPECT_EQ(f.Main->MenuLanguage->menuAction()->text().remove(u'&'), QStringLiteral("Sprache"));
    Screenshot(*f.Main, "language-german-file-menu");
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !datei->isVisible(); }, Patience));
}

} // namespace CommandsInAWindowTest
