#pragma once
// The "Header" tab of the batch viewer: the facts of the current batch of
// the shown file, the note and the custom tags of the file, with units,
// resolution, limits, offset, the updated date, the note and the tags
// editable. A change is committed when the user leaves its control: it goes
// into the tab's own copy, and OnBatchChange hands that copy to the viewer,
// which saves it.
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class IAnalysisHost;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class TBatchFile;
class TBatchItem;
class TchdXPPanel;

class TFormViewHeader : public QWidget
{
    Q_OBJECT
public:
    explicit TFormViewHeader(QWidget *parent = nullptr);
    ~TFormViewHeader() override;

    // Where the viewer's current column comes from; null: column 0.
    IAnalysisHost *Host = nullptr;
    // Sender and the tab's edited copy.
    std::function<void(QObject *sender, std::shared_ptr<const TBatchFile> file)> OnBatchChange;

    // The viewer's file: copied when it differs from the held one or the
    // viewer's column changed, always when forced.
    void SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force);
    // The next SetBatchFile copies again.
    void InvalidateBatchFile();
    const TBatchFile &BatchFile() const { return *FHeld; }
    int HeldColumn() const { return FHeldColumn; }
    int EditTagIndex() const { return FEditTagIndex; }

    // Controls.
    QScrollArea *ScrollBoxHeader;
    TchdXPPanel *PanelHeader1;
    TchdXPPanel *PanelHeader2;
    QWidget *PanelSubHeader;
    QLineEdit *EditFileLocation;
    QLineEdit *EditBatchID;
    QLineEdit *EditReadings;
    QLineEdit *EditDateCreated;
    QLineEdit *EditBatchType;
    QDateTimeEdit *DateTimePickerUpdated;
    QLineEdit *EditProbeSerial;
    QLineEdit *EditProbeType;
    QLineEdit *EditProbeSubTypes;
    QLineEdit *EditGaugeType;
    QLineEdit *EditMeasureType;
    QLineEdit *EditCalibrationMethod;
    QComboBox *ComboBoxUnits;
    QComboBox *ComboBoxResolution;
    QPlainTextEdit *MemoNote;
    QLabel *LabelOffset;
    QLineEdit *EditOffset;
    QCheckBox *CheckBoxHighLimitApplied;
    QLabel *LabelHighLimit;
    QLineEdit *EditHighLimit;
    QCheckBox *CheckBoxNominalApplied;
    QLabel *LabelNominal;
    QLineEdit *EditNominal;
    QCheckBox *CheckBoxLowLimitApplied;
    QLabel *LabelLowLimit;
    QLineEdit *EditLowLimit;
    QLabel *LabelGaugeOffset;
    QLabel *LabelGaugeHighLimit;
    QLabel *LabelGaugeLowLimit;
    QFrame *BevelTags;
    QWidget *PanelTags;
    QToolButton *SpeedButtonAddCustomTag;
    QLineEdit *EditRenameTag;
    QAction *ActionSetCurrentDateAndTime;

    struct TTagRow
    {
        QLabel *Label = nullptr;
        QLineEdit *Edit = nullptr;
        QToolButton *Delete = nullptr;
    };
    const std::vector<TTagRow> &TagRows() const { return FTagRows; }
    // Unit code of each item of ComboBoxUnits (standard units).
    const std::vector<int> &UnitCodes() const { return FUnitCodes; }

    // The handlers, as the controls call them.
    void EditBatchExit();
    void SpeedButtonAddCustomTagClick();
    void StartRenameTag(int index);
    void EditRenameTagExit();
    void DeleteTag(int index);
    void ActionSetCurrentDateAndTimeExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowBatch();
    void BuildTagRows();
    void PlaceTagRows();
    void FitPanels();
    void SetControlEditable();
    void ShowUnits(const TBatchItem &b);
    void WatchExit(QWidget *control);
    // A change of the held copy: made on a private copy, which then is the
    // held one and goes to OnBatchChange when it differs.
    void Change(const std::function<void(TBatchFile &)> &change);
    TBatchItem *Current(TBatchFile &file) const;
    const TBatchItem *Current() const;
    int ViewerColumn() const;

    std::shared_ptr<const TBatchFile> FHeld;
    int FHeldColumn = 0;
    int FEditTagIndex = -1;
    bool FStale = false;
    bool FShowing = false;
    std::vector<TTagRow> FTagRows;
    std::vector<int> FUnitCodes;
};
