#pragma once
// "Initial Tags": the tags given to every batch of a download, edited as
// one row per tag (its name, its value, a delete button), with "Add Custom
// Tag" below the rows. Names are edited in place by clicking them.
//
//   tags.Tags.Assign(&BatchTagList());
//   if (Prompts().ShowModal(tags) == QDialog::Accepted) initial.Assign(&tags.Tags);
#include "core/batch/UnitBatchTags.h"

#include <QDialog>
#include <QLabel>

#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class TVostXpButton;

class TFormDownloadTags : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDownloadTags(QWidget *parent = nullptr);
    ~TFormDownloadTags() override;

    TBatchTagList Tags;
    int RenameIndex = -1; // the row whose name is being edited, -1 for none

    struct TTagRow
    {
        QLabel *Name = nullptr;
        QLineEdit *Value = nullptr;
        TVostXpButton *Delete = nullptr;
    };
    std::vector<TTagRow> Rows;

    QLabel *LabelTagName;
    QLabel *LabelValue;
    QScrollArea *ScrollBoxDefaultTags;
    QWidget *PanelDefaultTags;
    TVostXpButton *SpeedButtonAddCustomTag;
    QLineEdit *EditRenameTag;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Makes and places the rows of the tags (controls of rows past the last
    // tag are freed).
    void BuildTagRows();
    // The texts of every value edit into the tags' values.
    void CopyValues();
    // Starts editing the name of a row (a rename in progress is kept first).
    void StartRename(int row);
    // Keeps the edited name as the tag's name, hides the editor, rebuilds.
    void CommitRename();
    // Asks, then deletes the tag of a row; the rows follow once the click is over.
    void DeleteTag(int row);
    void AddCustomTag();
    void FormShow();

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int NameWidth() const;
    void PlaceRows();
    bool FCommitting = false;
};

// The program's one instance (the first one made), or null.
TFormDownloadTags *FormDownloadTags();
