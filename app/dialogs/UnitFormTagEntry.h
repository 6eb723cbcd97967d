#pragma once
// The tag-list editor: one row per tag with its name, its value and a
// delete button, and "Add Custom Tag" below the rows. A name is edited in
// place by clicking it; in upper-case mode a name keeps only the letters A
// to Z, upper-cased. The preferences embed it twice, borderless, with the
// headings scrolling with the rows (default batch tags, and report values in
// upper-case mode); "Initial Tags" of a download shows it framed, with the
// headings above the rows.
//
//   entry->Tags.Assign(&copy);  entry->Rebuild();   // showing the frame rebuilds too
//   ... entry->CommitEdits(); copy.Assign(&entry->Tags);
#include "core/batch/UnitBatchTags.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TVostXpButton;

class TFormTagEntry : public QWidget
{
    Q_OBJECT
public:
    enum class THeadings {
        InPanel, // borderless; the headings scroll with the rows
        Above    // framed; the headings stay above the rows
    };
    explicit TFormTagEntry(QWidget *parent = nullptr, THeadings headings = THeadings::InPanel);
    ~TFormTagEntry() override;

    TBatchTagList Tags; // the working list
    bool UpperCase() const { return FUpperCase; }
    void SetUpperCase(bool value);
    int RenameIndex = -1; // the row whose name is being edited, -1 for none

    struct TTagRow
    {
        QLabel *Name = nullptr;
        QLineEdit *Value = nullptr;
        TVostXpButton *Delete = nullptr;
    };
    std::vector<TTagRow> Rows;

    QScrollArea *ScrollBoxTags;
    QWidget *PanelDefaultTags;
    QLabel *LabelTagName;
    QLabel *LabelTagValue;
    TVostXpButton *SpeedButtonAddCustomTag;
    QLineEdit *EditRenameTag;
    // Where Tab goes from the last value (null: the next widget as made).
    QWidget *TabAfterRows = nullptr;

    // The rows of the working list: controls of rows past the last tag are
    // freed, missing ones made, texts set from the tags.
    void Rebuild();
    // The texts of every value edit into the working list's values.
    void CopyValues();
    void StartRename(int row);
    // The edited name becomes the tag's name (filtered in upper-case mode),
    // the editor is hidden and the rows rebuilt.
    void EndRename();
    // Asks, then deletes the tag of a row; the rows follow once the click is over.
    void DeleteTag(int row);
    void AddCustomTag();
    // A rename in progress ended and the values copied: the list is what
    // the user sees.
    void CommitEdits();
    // A rename in progress dropped, as when the frame is shown afresh.
    void CancelRename();

    // The name a tag keeps in upper-case mode: letters A to Z only.
    static QString UpperCaseTagName(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int NameWidth() const;
    void PlaceRows();
    void PlaceHeadings();
    const THeadings FHeadings;
    const int FRowsTop; // the first row's top in the panel
    bool FUpperCase = false;
    bool FEnding = false;
};
