#pragma once
// The whole program started in a test's private home (offscreen), for tests
// of windows where the user meets them: English, no settings, a data folder
// to fill before Start; the program ended and the settings cleared at the
// end.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QStringList>
#include <QTreeWidgetItem>

#include <memory>
#include <mutex>

class TProgramInTheWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>();
        Root = Env->DefaultRoot();
        Data = Root + QStringLiteral("Data/");
        QDir().mkpath(Data);
    }
    // Starts the program and waits for the end of its start-up (the
    // "SelectedGauges" setting it makes once the tree is filled); the modal
    // windows and messages seen so far are forgotten.
    void Start(const QStringList &arguments = {})
    {
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start(arguments));
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, 10000));
        Main = Program->Main();
        Pane = Program->Local();
        Env->Prompts->Dialogs.clear();
        Env->Prompts->Messages.clear();
    }
    // Ends the program and its home; what a test restores after that (the
    // language) follows, then TearDown.
    void Finish()
    {
        if (Program)
            Program->Finish();
        Program.reset();
        Env.reset();
        Main = nullptr;
        Pane = nullptr;
    }
    void TearDown() override
    {
        Finish();
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // The tree's node of a data folder (relative to Data), made if the tree
    // has not shown it yet; null when there is no such folder.
    QTreeWidgetItem *DataFolderNode(const QString &relative)
    {
        Main->SyncFolderPath(Main->GetDataFolder(), Data + relative + u'/');
        return Main->FindFolderNode(Main->GetDataFolder(), Data + relative + u'/', Main->DataNode);
    }
    // A gauge added to the stored list and the tree; its node.
    QTreeWidgetItem *AddGauge(const QString &description, const QString &typeId, int key)
    {
        {
            std::lock_guard lock(GaugeList().LockObject());
            TGaugeItem *gauge = GaugeList().Add();
            gauge->GaugeID = key;
            gauge->Description = description;
            gauge->GaugeTypeID = typeId;
        }
        SaveGauges();
        Main->LoadGaugesAndTree();
        for (int i = 0; i < Main->GaugesNode->childCount(); ++i)
            if (Main->GaugesNode->child(i)->text(0) == description)
                return Main->GaugesNode->child(i);
        return nullptr;
    }
    // The keyboard focus on widget, the actions updated for it.
    void Focus(QWidget *widget)
    {
        Main->activateWindow();
        widget->setFocus();
        ASSERT_TRUE(ProcessEventsUntil([&] { return widget->hasFocus(); }, 5000));
        Main->UpdateActions();
    }
    // The Data node's "Downloads" folder (made before Start) shown in the
    // file pane.
    void ShowDownloads()
    {
        Main->TreeViewMain->setCurrentItem(
            Main->FindFolderNode(Main->GetDataFolder(), Data + QStringLiteral("Downloads/"), Main->DataNode));
        ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->Folder() == Data + QStringLiteral("Downloads/"); }, 10000));
    }
    // The file pane's row of `fileName` (read from the disk again) the only
    // one selected.
    void Select(const QString &fileName)
    {
        Pane->ReloadFileList();
        int row = -1;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            if (QFileInfo(Pane->FileList.GetItem(i)->FileName).fileName() == fileName)
                row = i;
        ASSERT_GE(row, 0) << fileName.toStdString();
        Pane->ListViewLocal->selectionModel()->select(
            QItemSelection(Pane->Model->index(row, 0), Pane->Model->index(row, Pane->Model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<TAppEnvironment> Env;
    std::unique_ptr<TTessalyProgram> Program;
    QString Root;
    QString Data;
    TFormMain *Main = nullptr;
    TFormLocal *Pane = nullptr;
};
