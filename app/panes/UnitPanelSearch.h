#pragma once
// The file pane's search bar: the text to look for with its history, the
// fields to look in, Find Now and Stop, and (in search mode) the folder the
// search starts from. It keeps its controls and their settings ("SearchText",
// "SearchIn0" to "SearchIn9"); the pane runs the search.
//
//   panel->OnFindNow = [&] { ... panel->Criteria(), panel->SearchText() ... };
//   panel->SetSearchMode(true);        // the "Search In:" row shows
//   panel->SetRunning(true);           // Find Now off, Stop on
#include "platform/UnitResString.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class TAEGCheckedCombo;

inline constexpr TResStringRec SLookFor{44700, "SLookFor", "Look For:"};
inline constexpr TResStringRec SSearchInLabel{44701, "SSearchInLabel", "Search In:"};
inline constexpr TResStringRec SFindNow{44702, "SFindNow", "Find Now"};
inline constexpr TResStringRec SStopSearch{44703, "SStopSearch", "Stop"};
inline constexpr TResStringRec SSearchParameters{44704, "SSearchParameters", "Search Parameters"};
inline constexpr TResStringRec SCloseFind{44705, "SCloseFind", "Close the search bar"};
inline constexpr TResStringRec SChooseSearchFolder{44706, "SChooseSearchFolder", "Choose the folder to search in"};
// The fields to look in, in the order of their criteria bits.
inline constexpr TResStringRec SSearchInFields[10] = {
    {44710, "SSearchInFilename", "Search in filename"},
    {44711, "SSearchInBatchNote", "Search in batch note"},
    {44712, "SSearchInBatchTags", "Search in batch tags"},
    {44713, "SSearchInProbeSerial", "Search in probe serial"},
    {44714, "SSearchInProbeType", "Search in probe type"},
    {44715, "SSearchInProbeSubTypes", "Search in probe sub types"},
    {44716, "SSearchInGaugeType", "Search in gauge type"},
    {44717, "SSearchInBatchType", "Search in batch type"},
    {44718, "SSearchInMeasureType", "Search in measure type"},
    {44719, "SSearchInCalibrationMethod", "Search in calibration method"},
};

// The most texts the history keeps.
inline constexpr int SearchHistoryLimit = 20;
// Puts a new, non-empty text at the top of the history and drops what falls
// past the limit; a text already there stays where it is. True when the
// history changed.
bool AddSearchHistory(QStringList &history, const QString &text);

class TPanelSearch : public QWidget
{
    Q_OBJECT
public:
    explicit TPanelSearch(QWidget *parent = nullptr);

    static constexpr int FolderModeHeight = 31; // only the first row shows
    static constexpr int SearchModeHeight = 58; // the "Search In:" row too

    QLabel *LabelLookFor;
    QComboBox *ComboBoxSearchText;
    TAEGCheckedCombo *CheckedComboReports;
    QToolBar *ToolBarFind;
    QAction *ActionFindNow;
    QAction *ActionStop;
    QToolButton *ToolButtonFindNow;
    QToolButton *ToolButtonStop;
    QToolButton *SpeedButtonCloseFind;
    QLabel *Label1;
    QToolButton *SpeedButtonSelectFolder;
    QLineEdit *EditSearchIn;

    // Find Now (the button, its action or Enter in the text box), Stop, the
    // folder button and the close button.
    std::function<void()> OnFindNow;
    std::function<void()> OnStop;
    std::function<void()> OnSelectFolder;
    std::function<void()> OnClose;

    void SetSearchMode(bool on);
    bool SearchMode() const { return FSearchMode; }
    // Find Now while no search runs, Stop while one does.
    void SetRunning(bool running);

    QString SearchText() const;
    void SetSearchText(const QString &text);
    QStringList History() const;
    void SetHistory(const QStringList &history);
    // The shown text goes into the history, which is stored in "SearchText".
    void RememberSearchText();
    // One bit per ticked field (SearchCriteria in core/folders).
    std::uint16_t Criteria() const;
    // History and ticks from the settings; the ticks are not written back meanwhile.
    void LoadSettings();

private:
    void StoreCriteria();

    bool FSearchMode = false;
    bool FLoading = false;
};
