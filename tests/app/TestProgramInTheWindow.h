#pragma once
// The whole program started in a test's private home (offscreen), for tests
// of windows where the user meets them: English, no settings, a
// "Data/Downloads" folder to fill before Start; the program ended and the
// settings cleared at the end.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>

#include <memory>

class TProgramInTheWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>();
        Data = Env->DefaultRoot() + QStringLiteral("Data/");
        QDir().mkpath(Data + QStringLiteral("Downloads"));
    }
    // Starts the program and waits for the end of its start-up (the
    // "SelectedGauges" setting it makes once the tree is filled); the modal
    // windows seen so far are forgotten.
    void Start()
    {
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start({}));
        ASSERT_TRUE(ProcessEventsUntil(
            [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, 10000));
        Main = Program->Main();
        Pane = Program->Local();
        Env->Prompts->Dialogs.clear();
    }
    void TearDown() override
    {
        if (Program)
            Program->Finish();
        Program.reset();
        Env.reset();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // The Data node's "Downloads" folder shown in the file pane.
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
    QString Data;
    TFormMain *Main = nullptr;
    TFormLocal *Pane = nullptr;
};
