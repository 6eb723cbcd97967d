#pragma once
// "Advanced": the borderless drop-down below the batch viewer's Advanced
// button that gathers four analysis switches of the main window (analyse as
// one batch, counted average with its count menu, SSPC double average, time
// stamps), each as a button bound to the window's action with a line that
// explains it. It hides as soon as the user clicks elsewhere and releases the
// viewer's button a moment later, so a click on that button while the panel
// is open closes it without opening it again. One instance; main thread only.
//
//   TFormAdvancedBatch advanced({combine, average, averageMenu, sspc, dateAndTime});
//   viewer->Dialogs.ShowAdvanced = [&](QWidget *button) { advanced.Open(button); };
#include "platform/UnitResString.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

inline constexpr TResStringRec SAdvancedCombineLinear{44720, "SAdvancedCombineLinear",
                                                      "Analyse the selected batches as one continuous batch.."};
inline constexpr TResStringRec SAdvancedAverage{
    44721, "SAdvancedAverage",
    "Analyse the batch readings into a counted average batch, where readings are grouped into the indicated value"};
inline constexpr TResStringRec SAdvancedSSPC{
    44722, "SAdvancedSSPC",
    "Average the batch readings twice, with the first average being groups of %d readings and the second average "
    "being groups of %d averaged readings."};
inline constexpr TResStringRec SAdvancedDateAndTime{
    44723, "SAdvancedDateAndTime", "Show the timestamps used in some gauge batches (e.g. recalibration timestamp)."};

// The main window's switches the panel shows.
struct TAdvancedActions
{
    QAction *CombineLinear = nullptr;
    QAction *Average = nullptr;
    QMenu *AverageMenu = nullptr; // the group sizes
    QAction *SSPC = nullptr;
    QAction *DateAndTime = nullptr;
};

class TFormAdvancedBatch : public QWidget
{
    Q_OBJECT
public:
    explicit TFormAdvancedBatch(const TAdvancedActions &actions, QWidget *parent = nullptr);
    ~TFormAdvancedBatch() override;

    QWidget *PanelAdvanced;
    QToolButton *ToolButtonCombineLinear;
    QToolButton *ToolButtonAverageA;
    QToolButton *ToolButtonAverageB;
    QToolButton *ToolButtonDateAndTime;
    QLabel *LabelCombineLinear;
    QLabel *LabelAverage;
    QLabel *LabelAverageSSPC;
    QLabel *LabelDateAndTime;
    // Releases the viewer's button 100 ms after the panel hid.
    QTimer *TimerToggleButton;

    // Opens below `button` (the viewer's grouped Advanced button, held down
    // while the panel shows); nothing when the button is already down.
    void Open(QWidget *button);
    // The panel's top-left corner for a button whose bottom-right corner is
    // at `corner` (screen): right-aligned to it, never left of the screen's
    // edge, 2 px below.
    static QPoint PlaceBelow(const QPoint &corner, int panelWidth);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void TimerToggleButtonTimer();

    QPointer<QWidget> FButton;
};
