// The shipped German language file covers the windows users meet most: every
// text such a window asks for while it is made and shown (each page, tab and
// panel visited) has a German line, and so do the questions of the delete,
// rename and paste commands.
#include "tests/app/TestAppEnvironment.h"
#include "tests/app/ResStringRecording.h"

#include "app/dialogs/UnitFormPreferences.h"
#include "app/gauges/UnitFormAddGaugeWizard.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/shell/UnitActionTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileItem.h"
#include "core/folders/UnitFolderTree.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitLocalizer.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

namespace GermanTextsTest {

using namespace ResStringRecording;

// Every tab of every tab widget of a window shown in turn.
void VisitTabs(QWidget &window)
{
    // findChildren also returns nested tab widgets, but the list is made before the loop, so a tab
    // widget created during the visit is not covered. Events are processed after each switch so
    // that the page is really shown and asks for its texts.
    for (QTabWidget *tabs : window.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
}

} // namespace GermanTextsTest

using namespace GermanTextsTest;

TEST(GermanTexts, TheWindowsUsersMeetMostHaveAGermanLineForEveryText)
{
    TAppEnvironment env(false);
    Settings().AutoSave = false;
    Settings().Clear();
    const QHash<QString, QString> german = GermanTexts();
    // Without this stop an unreadable language file would show up as a long list of missing names
    // for each window.
    ASSERT_FALSE(german.isEmpty());
    QTemporaryDir dir;
    const QString batchFile = dir.filePath(QStringLiteral("Deck.tsb"));
    {
        // Three rows with the readings 100, 101 and 102 give the viewer something to show. The
        // scope ends the batch before the viewer opens the file.
        TBatchItem batch;
        batch.SetRowCount(3);
        for (int i = 0; i < 3; ++i) {
            batch.SetReadingType(i, TReadingTypeSet{rtReading});
            batch.SetReading(i, 100.0 + i);
        }
        batch.Readings = 3;
        batch.SaveToFile(batchFile);
    }

    struct TWindow
    {
        const char *Name;
        std::function<void()> Show;
    };
    // Each Show makes and destroys its window itself, so texts asked for in the constructor fall
    // into the recording too.
    const TWindow windows[] = {
        {"batch viewer",
         [&] {
             TFormViewBatch viewer;
             viewer.resize(1100, 700);
             viewer.show();
             std::vector<std::unique_ptr<TFileItem>> files;
             auto item = std::make_unique<TFileItem>();
             item->FileName = batchFile;
             item->FileType = FileTypes::SingleBatch;
             files.push_back(std::move(item));
             // The viewer takes over the file items; files is empty afterwards.
             viewer.SetBatchFiles(std::move(files), false);
             QApplication::processEvents();
             VisitTabs(viewer);
         }},
        {"preferences",
         [] {
             TFormPreferences preferences;
             preferences.FormShow();
             preferences.show();
             QTreeWidgetItem *root = preferences.TreeViewPreferences->topLevelItem(0);
             // The root may be null, and then no page is visited. Only its direct children are
             // selected, so a page nested deeper would need a further loop.
             for (int i = 0; root && i < root->childCount(); ++i) {
                 preferences.TreeViewPreferences->setCurrentItem(root->child(i));
                 QApplication::processEvents();
             }
             preferences.hide();
         }},
        {"search panel",
         [] {
             TPanelSearch search;
             search.show();
             QApplication::processEvents();
         }},
        {"add-gauge wizard",
         [] {
             TFormAddGaugeWizard wizard;
             wizard.show();
             QApplication::processEvents();
             wizard.hide();
         }},
    };
    for (const TWindow &window : windows) {
        // A fresh recording per pass, made before Show, keeps one window's texts from being
        // counted for the next.
        TRecording recording;
        window.Show();
        // Without this a window that recorded nothing would pass the check below unnoticed.
        EXPECT_FALSE(recording.Texts.isEmpty()) << window.Name << " asks for its texts";
        QStringList missing;
        // Collects every missing name before failing, so one run gives the full list for a window;
        // sorting keeps the message the same from run to run.
        for (const QString &name : recording.Texts.keys())
            if (!german.contains(name))
                missing << name;
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << window.Name << ": " << missing.join(u' ').toStdString();
    }

    // The questions and refusals of delete, rename and paste.
    for (const TResStringRec *question :
         {&SConfirmRemoveFolder, &SConfirmDeleteFile, &SConfirmDeleteItems, &SFolderExists, &SFileExists,
          &SCannotRenameUnknown, &SFolderAlreadyExists, &SFileAlreadyExists, &SDestinationSameAsSource,
          &SUnableToDeleteDirectory, &SUnableToDeleteFile, &SUnableToMoveFile, &SUnableToCopyFile,
          &SUnableToCreateDirectories, &SCannotReadSource, &SCopyCancelled})
        EXPECT_TRUE(german.contains(QString::fromUtf8(question->Name))) << question->Name;
    Settings().Clear();
}
