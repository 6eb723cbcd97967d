// The file pane's batch search, offscreen, in the whole program: the search
// bar's history and fields, Find Now from a folder and from the "Search"
// node, results streaming in with their folder, Stop returning at once and
// keeping what was found, the folder picker, and the "Search" node that
// shows only search results. Also the viewer's "Advanced" drop-down.
#include "tests/app/TestProgramInTheWindow.h"
#include "tests/common/TestExternalTools.h"

#include "app/commands/UnitArchiveRestore.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/panes/UnitBatchSearchRunner.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormAdvancedBatch.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "controls/buttons/UnitVostXpButton.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/folders/UnitThreadBatchSearch.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/text/UnitCommaText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace BatchSearchTest {

void SaveBatch(const QString &path, const QString &note = QString())
{
    TBatchItem batch;
    batch.BatchType = 3;
    batch.SetRowCount(2);
    for (int i = 0; i < 2; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, 100.0 + i);
    }
    batch.Readings = 2;
    batch.Note = note;
    batch.SaveToFile(path);
}

void Touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class BatchSearch : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("Site A/Tank 3"));
        QDir().mkpath(Data + QStringLiteral("Site B"));
        SaveBatch(Data + QStringLiteral("Site A/hull north.tsb"));
        SaveBatch(Data + QStringLiteral("Site A/deck.tsb"), QStringLiteral("second coat on the hull"));
        SaveBatch(Data + QStringLiteral("Site A/Tank 3/hull inside.tsb"));
        SaveBatch(Data + QStringLiteral("Site B/hull south.tsb"));
        SaveBatch(Data + QStringLiteral("Site B/wall.tsb"));
    }
    void StartProgram()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        Panel = Pane->PanelSearch;
    }
    void SelectFolder(const QString &relative)
    {
        QTreeWidgetItem *node = DataFolderNode(relative);
        ASSERT_NE(node, nullptr) << relative.toStdString();
        Main->TreeViewMain->setCurrentItem(node);
    }
    // Waits for the search and its last showing.
    bool SearchEnded()
    {
        return ProcessEventsUntil([&] { return !Pane->SearchRunning() && !Pane->ReloadPending(); }, 10000);
    }
    // The names shown, relative to the data folder, sorted.
    QStringList Shown() const
    {
        QStringList names;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            names << Pane->FileList.GetItem(i)->FileName.mid(Data.size());
        names.sort();
        return names;
    }

    // Site B shown, then "hull" searched for in Site A (as the folder picker
    // sets the start), every result selected.
    void SelectResultsFoundInSiteAWhileSiteBWasShown()
    {
        StartProgram();
        SelectFolder(QStringLiteral("Site B"));
        Main->TreeViewMain->setCurrentItem(Main->SearchNode);
        ASSERT_TRUE(Pane->SearchMode());
        Panel->EditSearchIn->setText(QStringLiteral("Data/Site A/"));
        Panel->SetSearchText(QStringLiteral("hull"));
        Panel->ActionFindNow->trigger();
        ASSERT_TRUE(SearchEnded());
        ASSERT_EQ(Shown(), QStringList({"Site A/Tank 3/hull inside.tsb", "Site A/hull north.tsb"}));
        Pane->ListViewLocal->selectAll();
    }

    TPanelSearch *Panel = nullptr;
};

TEST(SearchHistory, NewestFirstKnownTextsStayAndTwentyAtMost)
{
    QStringList twenty;
    for (int i = 20; i >= 1; --i)
        twenty << QStringLiteral("t%1").arg(i);
    struct TCase
    {
        const char *Name;
        QStringList Before;
        QString Text;
        bool Changed;
        QStringList After;
    } cases[] = {
        {"a new text goes on top", {"hull", "deck"}, "wall", true, {"wall", "hull", "deck"}},
        {"a known text is not moved", {"hull", "deck"}, "deck", false, {"hull", "deck"}},
        {"an empty text is not kept", {"hull"}, "", false, {"hull"}},
        {"the 21st falls off", twenty, "new", true, QStringList{"new"} + twenty.mid(0, 19)},
    };
    for (const TCase &c : cases) {
        QStringList history = c.Before;
        EXPECT_EQ(AddSearchHistory(history, c.Text), c.Changed) << c.Name;
        EXPECT_EQ(history, c.After) << c.Name;
        EXPECT_LE(history.size(), SearchHistoryLimit) << c.Name;
    }
}

// What Find Now searches: the folder shown, into the "Search" node, with
// results streaming into the list and their folder in the "Path" column.
TEST_F(BatchSearch, FindNowFromAFolderSearchesItAndBelowIntoTheSearchNode)
{
    StartProgram();
    SelectFolder(QStringLiteral("Site A"));
    ASSERT_FALSE(Pane->SearchMode());
    Main->ActionFind->trigger();
    ASSERT_TRUE(Panel->isVisible());
    Panel->SetSearchText(QStringLiteral("HULL"));
    QTest::keyClick(Panel->ComboBoxSearchText->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(Main->TreeViewMain->currentItem(), Main->SearchNode);
    EXPECT_TRUE(Pane->SearchMode());
    EXPECT_EQ(Panel->EditSearchIn->text(), QStringLiteral("Data/Site A/"));
    EXPECT_EQ(Panel->height(), TPanelSearch::SearchModeHeight);
    ASSERT_TRUE(SearchEnded());
    // Names only by default; the note of "deck" is not looked in.
    EXPECT_EQ(Shown(), QStringList({"Site A/Tank 3/hull inside.tsb", "Site A/hull north.tsb"}));
    EXPECT_TRUE(Panel->ActionFindNow->isEnabled());
    EXPECT_FALSE(Panel->ActionStop->isEnabled());

    // The fifth column names each result's folder from the storage root.
    ASSERT_EQ(Pane->Model->columnCount(), 5);
    EXPECT_EQ(Pane->Model->headerData(TFileListModel::ColumnPath, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Path"));
    QStringList paths;
    for (int row = 0; row < Pane->Model->rowCount(); ++row)
        paths << Pane->Model->index(row, TFileListModel::ColumnPath).data().toString();
    paths.sort();
    EXPECT_EQ(paths, QStringList({"Data/Site A", "Data/Site A/Tank 3"}));

    // The text is kept in the history and its setting.
    EXPECT_EQ(Panel->History(), QStringList({"HULL"}));
    EXPECT_EQ(CommaTextToList(Settings().GetSetting(QStringLiteral("SearchText"))->GetAsString()),
              QStringList({"HULL"}));
}

// The fields ticked in the combo are the search's criteria and the settings
// "SearchIn0" to "SearchIn9"; a header field finds a batch by its note.
TEST_F(BatchSearch, TickedFieldsAreTheCriteriaAndTheirSettings)
{
    Settings().GetSetting(QStringLiteral("SearchIn0"))->SetAsBoolean(false);
    Settings().GetSetting(QStringLiteral("SearchIn1"))->SetAsBoolean(true);
    StartProgram();
    SelectFolder(QStringLiteral("Site A"));
    Main->ActionFind->trigger();
    EXPECT_EQ(Panel->Criteria(), SearchCriteria::Note);
    EXPECT_EQ(Panel->CheckedComboReports->Text(), QStringLiteral("Search Parameters"));

    Panel->SetSearchText(QStringLiteral("hull"));
    Panel->ActionFindNow->trigger();
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(Shown(), QStringList({"Site A/deck.tsb"}));

    // A tick is stored at once, and the next search uses it.
    Panel->CheckedComboReports->SetChecked(0, true);
    if (Panel->CheckedComboReports->OnChange)
        Panel->CheckedComboReports->OnChange(Panel->CheckedComboReports);
    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("SearchIn0"))->GetAsBoolean());
    EXPECT_EQ(Panel->Criteria(), SearchCriteria::FileName | SearchCriteria::Note);
    Panel->ActionFindNow->trigger();
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(Shown(), QStringList({"Site A/Tank 3/hull inside.tsb", "Site A/deck.tsb", "Site A/hull north.tsb"}));
}

// The "Search" node shows search results only: nothing before the first
// search (never the folder shown before), the same results again after a
// folder was shown in between, and a folder never holds results.
TEST_F(BatchSearch, TheSearchNodeShowsOnlyResultsAndKeepsThem)
{
    StartProgram();
    SelectFolder(QStringLiteral("Site B"));
    ASSERT_EQ(Pane->FileList.Count(), 2);
    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    EXPECT_TRUE(Pane->SearchMode());
    EXPECT_EQ(Pane->FileList.Count(), 0);
    EXPECT_EQ(Pane->Model->rowCount(), 0);
    EXPECT_TRUE(Main->ActionFind->isChecked()) << "the Search node opens the search bar";
    EXPECT_EQ(Panel->EditSearchIn->text(), QStringLiteral("Data/"));

    Panel->SetSearchText(QStringLiteral("hull"));
    Panel->ActionFindNow->trigger();
    // Leave for a folder while the search may still run: what it finds
    // meanwhile waits for the Search node instead of joining the listing.
    SelectFolder(QStringLiteral("Site B"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Pane->SearchRunning(); }, 10000));
    EXPECT_EQ(Shown(), QStringList({"Site B/hull south.tsb", "Site B/wall.tsb"}));
    Pane->ReloadFileList();
    EXPECT_EQ(Shown(), QStringList({"Site B/hull south.tsb", "Site B/wall.tsb"}));
    {
        TFileList cache;
        cache.LoadCacheFile(Data + QStringLiteral("Site B/cache.tsc"));
        EXPECT_EQ(cache.Count(), 2) << "the folder's cache holds only its own files";
    }

    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(Shown(), QStringList({"Site A/Tank 3/hull inside.tsb", "Site A/hull north.tsb", "Site B/hull south.tsb"}));
    EXPECT_EQ(Pane->Model->rowCount(), 3);
}

// Stop returns at once while the search thread is still inside its run,
// keeps what was found so far, and nothing found after it arrives; the
// results are checked against the disk.
TEST_F(BatchSearch, StopKeepsTheResultsSoFarAndTakesNoMore)
{
    for (int i = 0; i < 40; ++i) {
        const QString folder = Data + QStringLiteral("Many/%1/").arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        Touch(folder + QStringLiteral("hit.txt"));
    }
    StartProgram();
    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    Panel->SetSearchText(QStringLiteral("hit"));
    TBatchSearchRunner &runner = Pane->SearchThread();
    auto shown = runner.OnFound;
    int found = 0;
    bool stoppedWhileRunning = false;
    QStringList atStop;
    QString vanished;
    runner.OnFound = [&](const TFileItem &item) {
        shown(item);
        atStop << item.FileName.mid(Data.size());
        if (++found == 3) {
            // The thread waits for this call, so it has not ended.
            stoppedWhileRunning = runner.Current() && !runner.Current()->Finished();
            vanished = atStop.last();
            QFile::remove(item.FileName); // vanished before the re-check
            Panel->ActionStop->trigger();
            EXPECT_FALSE(Pane->SearchRunning());
            EXPECT_TRUE(Panel->ActionFindNow->isEnabled());
            EXPECT_FALSE(Panel->ActionStop->isEnabled());
        }
    };
    Panel->ActionFindNow->trigger();
    EXPECT_TRUE(Panel->ActionStop->isEnabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return found >= 3 && runner.Stopping() == 0; }, 10000));
    EXPECT_TRUE(stoppedWhileRunning);
    EXPECT_EQ(found, 3) << "nothing reported after Stop";
    ASSERT_TRUE(SearchEnded());
    atStop.removeOne(vanished);
    atStop.sort();
    EXPECT_EQ(Shown(), atStop) << "what came before Stop stays; the vanished result went at the re-check";
    EXPECT_EQ(Pane->Model->rowCount(), 2);
}

// Results of many folders combine into the folder the search started in,
// not into the folder shown before the search, and the tree then shows it.
TEST_F(BatchSearch, CombinedResultsGoToTheFolderTheSearchStartedIn)
{
    ASSERT_NO_FATAL_FAILURE(SelectResultsFoundInSiteAWhileSiteBWasShown());
    Main->UpdateActions();
    ASSERT_TRUE(Main->ActionCreateCombineColumns->isEnabled());
    Main->ActionCreateCombineColumns->trigger();

    const QString made = Data + QStringLiteral("Site A/New Combined Column Batch.tsd");
    ASSERT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Site B/New Combined Column Batch.tsd")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Site A/Tank 3/New Combined Column Batch.tsd")));
    TBatchFile columns;
    columns.LoadFromFile(made);
    EXPECT_EQ(columns.Batches->Count(), 2);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !Pane->SearchMode() && Pane->Folder() == Data + QStringLiteral("Site A/"); },
                                   10000))
        << "the tree shows the folder the file went to";
}

// Archived search results keep their paths below the folder the search
// started in, not below the Data folder or the folder shown before.
TEST_F(BatchSearch, ArchivedResultsArePackedBelowTheFolderSearched)
{
    ASSERT_NO_FATAL_FAILURE(SelectResultsFoundInSiteAWhileSiteBWasShown());
    Main->activateWindow();
    Pane->ListViewLocal->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->ListViewLocal->hasFocus(); }, 5000));
    Main->UpdateActions();
    ASSERT_TRUE(Main->ActionArchiveToZip->isEnabled());

    const QString zip = Env->Path(QStringLiteral("results"));
    Env->Prompts->SaveFile = zip;
    bool finished = false;
    TZipRunResult result;
    auto previous = Main->ArchiveRestore().OnFinished;
    Main->ArchiveRestore().OnFinished = [&](const TZipRunResult &r) {
        if (previous)
            previous(r);
        result = r;
        finished = true;
    };
    Main->ActionArchiveToZip->trigger();
    const bool ended = ProcessEventsUntil([&] { return finished; }, 60000);
    Main->ArchiveRestore().OnFinished = previous;
    ASSERT_TRUE(ended);
    ASSERT_EQ(result.Result, TZipThreadResult::Completed) << result.ErrorText.toStdString();

    using namespace TestExternalTools;
    const TToolResult names = RunPython(
        {QStringLiteral("zipfile")},
        QStringLiteral("import sys, zipfile\n"
                       "print('\\n'.join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith('/'))))\n"),
        {zip + QStringLiteral(".zip")});
    EXPECT_EQ(QString::fromUtf8(names.Out).trimmed().split(u'\n'),
              (QStringList{QStringLiteral("Tank 3/hull inside.tsb"), QStringLiteral("hull north.tsb")}))
        << names.Describe().toStdString();
}

// A new search while one runs: the old one's results never mix in.
TEST_F(BatchSearch, ANewSearchReplacesTheRunningOne)
{
    StartProgram();
    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    Panel->SetSearchText(QStringLiteral("hull"));
    Panel->ActionFindNow->trigger();
    // Find Now is off while a search runs; the command itself stops it first.
    EXPECT_FALSE(Panel->ActionFindNow->isEnabled());
    Panel->SetSearchText(QStringLiteral("wall"));
    Pane->ActionFindNowExecute();
    ASSERT_TRUE(SearchEnded());
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->SearchThread().Stopping() == 0; }, 10000));
    EXPECT_EQ(Shown(), QStringList({"Site B/wall.tsb"}));
    EXPECT_EQ(Panel->History(), QStringList({"wall", "hull"}));
}

// The folder picker chooses where the search starts: the text is cleared,
// the list emptied, and Find Now searches there.
TEST_F(BatchSearch, TheFolderPickerChoosesWhereTheSearchStarts)
{
    StartProgram();
    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    Panel->SetSearchText(QStringLiteral("hull"));
    Panel->ActionFindNow->trigger();
    ASSERT_TRUE(SearchEnded());
    ASSERT_EQ(Pane->FileList.Count(), 3);

    QString prompt, initial;
    Env->Prompts->OnShowModal = [&](QDialog &dialog) {
        auto &picker = dynamic_cast<TFormDownloadBatches &>(dialog);
        prompt = picker.Prompt;
        initial = picker.InitialFolder;
        picker.FormShow();
        QTreeWidgetItem *node = picker.FindFolderNodeIn(picker.Root(), Data + QStringLiteral("Site B/"), picker.RootNode);
        ASSERT_NE(node, nullptr);
        picker.TreeViewDownload->setCurrentItem(node);
    };
    Panel->SpeedButtonSelectFolder->click();
    EXPECT_EQ(prompt, QStringLiteral("Select folder to search in:"));
    EXPECT_EQ(initial, Data);
    EXPECT_EQ(Panel->EditSearchIn->text(), QStringLiteral("Data/Site B/"));
    EXPECT_EQ(Panel->SearchText(), QString());
    EXPECT_EQ(Pane->FileList.Count(), 0);

    // Cancel keeps the folder.
    Env->Prompts->OnShowModal = nullptr;
    Env->Prompts->ModalResults.push_back(QDialog::Rejected);
    Panel->SpeedButtonSelectFolder->click();
    EXPECT_EQ(Panel->EditSearchIn->text(), QStringLiteral("Data/Site B/"));

    Panel->SetSearchText(QStringLiteral("hull"));
    Panel->ActionFindNow->trigger();
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(Shown(), QStringList({"Site B/hull south.tsb"}));
}

// The history comes back from its setting at the next start; the close
// button and the Find action hide and show the bar.
TEST_F(BatchSearch, HistoryReturnsAndTheBarFollowsFind)
{
    QStringList stored;
    for (int i = 0; i < 25; ++i)
        stored << QStringLiteral("text %1").arg(i);
    Settings().GetSetting(QStringLiteral("SearchText"))->SetAsString(ListToCommaText(stored));
    StartProgram();
    SelectFolder(QStringLiteral("Site A"));
    EXPECT_EQ(Panel->History(), stored.mid(0, SearchHistoryLimit));

    Main->ActionFind->trigger();
    ASSERT_TRUE(Main->ActionFind->isChecked());
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_EQ(Panel->height(), TPanelSearch::FolderModeHeight);
    EXPECT_FALSE(Panel->EditSearchIn->isVisible());
    Panel->SpeedButtonCloseFind->click();
    EXPECT_FALSE(Main->ActionFind->isChecked());
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_FALSE(Settings().GetSetting(QStringLiteral("Find"))->GetAsBoolean());
}

// The "Advanced" drop-down: the four switches are the window's actions,
// the SSPC line names the group sizes of its making, it opens right-aligned
// below the viewer's button and releases that button after it hid.
TEST_F(BatchSearch, TheAdvancedPanelSwitchesTheWindowsToggles)
{
    Settings().GetSetting(QStringLiteral("PerSpot"))->SetAsInteger(4);
    Settings().GetSetting(QStringLiteral("SpotCount"))->SetAsInteger(6);
    StartProgram();
    TFormAdvancedBatch advanced({Main->ActionCombineLinear, Main->ActionAverage, Main->PopupMenuAverage,
                                 Main->ActionSSPC, Main->ActionDateAndTime});
    EXPECT_EQ(advanced.LabelAverageSSPC->text(),
              QStringLiteral("Average the batch readings twice, with the first average being groups of 4 readings and "
                             "the second average being groups of 6 averaged readings."));
    Settings().GetSetting(QStringLiteral("PerSpot"))->SetAsInteger(9);
    EXPECT_TRUE(advanced.LabelAverageSSPC->text().contains(QStringLiteral("groups of 4 readings")));

    // The switches act on selected batches.
    SelectFolder(QStringLiteral("Site B"));
    Pane->SelectAllFiles();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->ActionAverage->isEnabled(); }, 5000));
    Main->ActionAverage->setChecked(false);
    Main->ActionSSPC->setChecked(false);
    advanced.ToolButtonAverageA->click();
    EXPECT_TRUE(Main->ActionAverage->isChecked());
    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("Averaged"))->GetAsBoolean());
    advanced.ToolButtonAverageB->click();
    EXPECT_TRUE(Main->ActionSSPC->isChecked());
    EXPECT_FALSE(Main->ActionAverage->isChecked()) << "SSPC switches the average off";
    EXPECT_EQ(advanced.ToolButtonAverageA->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(advanced.ToolButtonAverageA->defaultAction()->menu(), Main->PopupMenuAverage);
    const bool stamps = Main->ActionDateAndTime->isChecked();
    advanced.ToolButtonDateAndTime->click();
    EXPECT_NE(Main->ActionDateAndTime->isChecked(), stamps);
    EXPECT_TRUE(advanced.ToolButtonCombineLinear->isCheckable());

    struct TPlace
    {
        QPoint Corner;
        int Width;
        QPoint At;
    } places[] = {{{500, 300}, 420, {80, 302}}, {{100, 40}, 420, {0, 42}}};
    for (const TPlace &p : places)
        EXPECT_EQ(TFormAdvancedBatch::PlaceBelow(p.Corner, p.Width), p.At);

    TVostXpButton button;
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);
    button.resize(84, 24);
    advanced.Open(&button);
    EXPECT_TRUE(advanced.isVisible());
    EXPECT_TRUE(button.Down());
    advanced.hide();
    EXPECT_TRUE(button.Down()) << "released only by the timer";
    // While the button is down a press on it opens nothing.
    advanced.Open(&button);
    EXPECT_FALSE(advanced.isVisible());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !button.Down(); }, 5000));
    advanced.Open(&button);
    EXPECT_TRUE(advanced.isVisible());
    advanced.hide();
}

// The program docks the drop-down under the viewer's button.
TEST_F(BatchSearch, TheViewersAdvancedButtonOpensThePanel)
{
    StartProgram();
    ASSERT_TRUE(static_cast<bool>(Pane->FormViewBatch->Dialogs.ShowAdvanced));
    TVostXpButton button;
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);
    Pane->FormViewBatch->Dialogs.ShowAdvanced(&button);
    EXPECT_TRUE(button.Down());
    QWidget *panel = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormAdvancedBatch") && w->isVisible())
            panel = w;
    ASSERT_NE(panel, nullptr);
    panel->hide();
}

} // namespace BatchSearchTest
