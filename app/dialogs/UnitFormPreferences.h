#pragma once
// "Preferences": a tree of thirteen pages over the dialog's own copies of the
// settings and of the two tag lists (default batch tags, report values). The
// main window fills the copies, shows the dialog and takes the copies back
// when it closes with OK; Cancel leaves everything as it was.
//
//   prefs.SettingsCopy.Assign(Settings()); prefs.BatchTagsCopy.Assign(&BatchTagList()); ...
//   if (Prompts().ShowModal(prefs) == QDialog::Accepted) Settings().Assign(prefs.SettingsCopy); ...
//
// Showing loads every control from the copies; OK writes every control
// back (a spot count that is not a whole number keeps the dialog open with
// the conversion message).
#include "core/batch/UnitBatchTags.h"
#include "core/settings/UnitSettings.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TColorBox;
class TDigitUpDown;
class TFormTagEntry;

class TFormPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPreferences(QWidget *parent = nullptr);
    ~TFormPreferences() override;

    // The working copies.
    TSettings SettingsCopy;
    TBatchTagList BatchTagsCopy;
    TBatchTagList ReportTagsCopy;
    QStringList MiscUnits;

    QTreeWidget *TreeViewPreferences;
    QStackedWidget *PageControlPreferences;
    QWidget *TabSheetReports;
    QWidget *TabSheetReportValues;
    QWidget *TabSheetInterface;
    QWidget *TabSheetBlueTooth;
    QWidget *TabSheetBatchInfo;
    QWidget *TabSheetMiscBatchUnits;
    QWidget *TabSheetDefaultTags;
    QWidget *TabSheetAnalysisCharts;
    QWidget *TabSheetRules;
    QWidget *TabSheetHistogram;
    QWidget *TabSheetLogNormal;
    QWidget *TabSheetIndividuals;
    QWidget *TabSheetPie;

    // Reports.
    QComboBox *ComboBoxReportUnits;
    QComboBox *ComboBoxThumbnailQuality;
    QComboBox *ComboBoxEmailReportFormat;
    // Report values and default tags.
    QWidget *PanelReportValuesHost;
    QWidget *PanelDefaultTagHost;
    TFormTagEntry *FormTagEntryReportValues;
    TFormTagEntry *FormTagEntryDefaultTags;
    QCheckBox *CheckBoxCanModTags;
    // Interface.
    QCheckBox *CheckBoxOpenPDF;
    QCheckBox *CheckBoxOpenExcel;
    QCheckBox *CheckBoxOpenCSV;
    QCheckBox *CheckBoxOpenRTF;
    QCheckBox *CheckBoxExportAsWorkBook;
    QCheckBox *CheckBoxPreviewOle;
    QCheckBox *CheckBoxPreviewPDF;
    QCheckBox *CheckBoxPreviewImages;
    QCheckBox *CheckBoxSmallButtons;
    QRadioButton *RadioButtonViewBottom;
    QRadioButton *RadioButtonViewRight;
    QLabel *ImageViewBottom;
    QLabel *ImageViewRight;
    // Bluetooth.
    QCheckBox *CheckBoxConstantScan;
    // Batch info.
    QComboBox *ComboBoxBatchUnits;
    QComboBox *ComboBoxBatchUnitsTemp;
    QCheckBox *CheckBoxUseNominal;
    // Miscellaneous units.
    QTreeWidget *ListViewMiscUnits;
    QAction *ActionAddMiscUnit;
    QAction *ActionModifyMiscUnit;
    QAction *ActionRemoveMiscUnit;
    QPushButton *ButtonAddMiscUnit;
    QPushButton *ButtonModifyMiscUnit;
    QPushButton *ButtonRemoveMiscUnit;
    // Analysis.
    TDigitUpDown *EditNumberOfSdev; // with its up-down, 1..5
    QLineEdit *EditPerSpot;
    QLineEdit *EditSpotCount;
    // 80/20 rules.
    QToolButton *SpeedButtonCustom;
    QToolButton *SpeedButtonIMO;
    QCheckBox *CheckBoxPercentOfLimit;
    QLineEdit *EditPercentOfLimit;
    QComboBox *ComboBoxPercentOfLimit;
    QCheckBox *CheckBoxPercentOfValues;
    QLineEdit *EditPercentOfValuesBeforeFail;
    QComboBox *ComboBoxPercentOfValuesBelowLimit;
    QCheckBox *CheckBoxMultipleOfNominal;
    TDigitUpDown *EditMultipleOfNominal; // with its up-down, 1..32767
    QCheckBox *CheckBoxMeanAboveNominal;
    // Charts.
    TColorBox *ColorBoxHistogramBar;
    QCheckBox *CheckBoxHistogram3D;
    QCheckBox *CheckBoxHistogramGrid;
    QCheckBox *CheckBoxHistogramMarkFrame;
    QCheckBox *CheckBoxHistogramLegend;
    TColorBox *ColorBoxLogNormalPointColour;
    QCheckBox *CheckBoxLogNormal3D;
    QCheckBox *CheckBoxLogNormalGrid;
    QCheckBox *CheckBoxLogNormalLegend;
    QCheckBox *CheckBoxLogNormalPercentage;
    QComboBox *ComboBoxChartType;
    QCheckBox *CheckBoxRunChart3D;
    QCheckBox *CheckBoxRunChartGrid;
    QCheckBox *CheckBoxRunChartLegend;
    QCheckBox *CheckBoxRunChartColour;
    QCheckBox *CheckBoxRunChartMean;
    QCheckBox *CheckBoxRunChartShowAllBatches;
    QCheckBox *CheckBoxPie3D;
    QCheckBox *CheckBoxPieLegend;
    QCheckBox *CheckBoxPieCircle;
    QCheckBox *CheckBoxPieColour;
    QCheckBox *CheckBoxPieLabels;

    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // What every showing does: captions, lists, every control from the
    // copies, the 80/20 preset, the tag frames, the first page.
    void FormShow();
    // Every control into the settings copy and the tag copies; false (with
    // the message shown) when a whole number is not one.
    bool StoreControls();
    // The preset of "8020RuleType" in the settings copy, and which rule
    // controls may be changed.
    void ApplyRulePreset();
    // A click on one of the two rule-type buttons.
    void RuleTypeClicked();
    // The page of a tree node (the root shows none).
    void SelectPage(QTreeWidgetItem *node);

    void ActionAddMiscUnitExecute();
    void ActionModifyMiscUnitExecute();
    void ActionRemoveMiscUnitExecute();
    void RefreshMiscUnits();

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *MakePage(const char *name, QLabel *&header);
    void UpdateMiscUnitActions();
    QList<QLabel *> FHeaders;
    QList<QFrame *> FBevels;
};
