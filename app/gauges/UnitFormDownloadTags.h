#pragma once
// "Initial Tags": the tags given to every batch of a download, edited in
// the tag-list editor (one row per tag: its name, its value, a delete
// button; "Add Custom Tag" below the rows; names edited in place by
// clicking them).
//
//   tags.Tags.Assign(&BatchTagList());
//   if (Prompts().ShowModal(tags) == QDialog::Accepted) initial.Assign(&tags.Tags);
#include "core/batch/UnitBatchTags.h"

#include <QDialog>

class QPushButton;
class TFormTagEntry;

class TFormDownloadTags : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDownloadTags(QWidget *parent = nullptr);
    ~TFormDownloadTags() override;

    TFormTagEntry *const TagEntry;
    TBatchTagList &Tags; // the editor's working list
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Every showing starts with no rename in progress and the first value
    // focused.
    void FormShow();

    // A name still being edited and the typed values are kept.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's one instance (the first one made), or null.
TFormDownloadTags *FormDownloadTags();
