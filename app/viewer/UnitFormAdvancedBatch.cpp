/*
 * Builds a popup panel of four switch buttons with explanations and ties its visibility to the
 * pressed state of the button that opened it. The switches are bound to actions handed in by the
 * caller, so the panel keeps no state of its own for them. Open presses the button, places the
 * panel under it and shows it; hiding starts a short timer, and its timeout releases the button.
 * That delay is what lets a press on the same button close the panel without reopening it.
 */
#include "app/viewer/UnitFormAdvancedBatch.h"

#include "controls/buttons/UnitVostXpButton.h"
#include "core/settings/UnitApplicationSettings.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace FormAdvancedBatchImpl {

// The default action gives the button its text, icon, checked and enabled state and receives its
// clicks. With a null action the button is still made, but stays blank and does nothing.
QToolButton *SwitchButton(QWidget *parent, const char *name, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    button->setMinimumWidth(150);
    button->setFocusPolicy(Qt::NoFocus);
    if (action)
        button->setDefaultAction(action);
    return button;
}

// The fixed width makes the wrapped text grow in height only, so a long translation cannot widen
// the panel.
QLabel *Explanation(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFixedWidth(260);
    return label;
}

} // namespace FormAdvancedBatchImpl

using FormAdvancedBatchImpl::Explanation;
using FormAdvancedBatchImpl::SwitchButton;

TFormAdvancedBatch::TFormAdvancedBatch(const TAdvancedActions &actions, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormAdvancedBatch"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelAdvanced = new QWidget(this);
    PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
    PanelAdvanced->setAutoFillBackground(true);
    outer->addWidget(PanelAdvanced);
    auto *grid = new QGridLayout(PanelAdvanced);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    ToolButtonCombineLinear = SwitchButton(PanelAdvanced, "ToolButtonCombineLinear", actions.CombineLinear);
    ToolButtonAverageA = SwitchButton(PanelAdvanced, "ToolButtonAverageA", actions.Average);
    // A check button with the group sizes on its arrow (the action's own menu).
    ToolButtonAverageA->setPopupMode(QToolButton::MenuButtonPopup);
    // An action that already carries this menu brings it to the button through setDefaultAction;
    // the menu is set here only when it does not.
    if (actions.AverageMenu && actions.Average && actions.Average->menu() != actions.AverageMenu)
        ToolButtonAverageA->setMenu(actions.AverageMenu);
    ToolButtonAverageB = SwitchButton(PanelAdvanced, "ToolButtonAverageB", actions.SSPC);
    ToolButtonDateAndTime = SwitchButton(PanelAdvanced, "ToolButtonDateAndTime", actions.DateAndTime);

    // The SSPC line is written once, with the group sizes of this moment.
    TSettings &settings = Settings();
    QString sspc = LoadResString(SAdvancedSSPC);
    // Replacing one %d at a time keeps the order: once the first has become digits, the next
    // search finds the second. With PerSpot 3 and SpotCount 5 the text speaks of groups of 3
    // readings and groups of 5 averaged readings. A text with fewer placeholders is left as it is.
    for (const char *name : {"PerSpot", "SpotCount"}) {
        const int at = sspc.indexOf(QLatin1String("%d"));
        if (at >= 0)
            sspc.replace(at, 2, QString::number(settings.GetSetting(QLatin1String(name))->GetAsInteger()));
    }
    LabelCombineLinear = Explanation(PanelAdvanced, "LabelCombineLinear", LoadResString(SAdvancedCombineLinear));
    LabelAverage = Explanation(PanelAdvanced, "LabelAverage", LoadResString(SAdvancedAverage));
    LabelAverageSSPC = Explanation(PanelAdvanced, "LabelAverageSSPC", sspc);
    LabelDateAndTime = Explanation(PanelAdvanced, "LabelDateAndTime", LoadResString(SAdvancedDateAndTime));
    const QList<QPair<QToolButton *, QLabel *>> rows = {{ToolButtonCombineLinear, LabelCombineLinear},
                                                      {ToolButtonAverageA, LabelAverage},
                                                      {ToolButtonAverageB, LabelAverageSSPC},
                                                      {ToolButtonDateAndTime, LabelDateAndTime}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(rows[row].first, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(rows[row].second, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }

    TimerToggleButton = new QTimer(this);
    TimerToggleButton->setInterval(100);
    TimerToggleButton->setSingleShot(true);
    connect(TimerToggleButton, &QTimer::timeout, this, [this] { TimerToggleButtonTimer(); });
    adjustSize();
}

TFormAdvancedBatch::~TFormAdvancedBatch() = default;

// For a corner at (500, 80) and a width of 430 the result is (70, 82). For a corner at (300, 80)
// the left edge would be -130 and becomes 0.
QPoint TFormAdvancedBatch::PlaceBelow(const QPoint &corner, int panelWidth)
{
    return {std::max(0, corner.x() - panelWidth), corner.y() + 2};
}

// A button of another class opens the panel too, but has no pressed state to keep.
void TFormAdvancedBatch::Open(QWidget *button)
{
    auto *toggle = qobject_cast<TVostXpButton *>(button);
    if (!button || (toggle && toggle->Down()) || isVisible())
        return;
    FButton = button;
    // A release still pending from an earlier hide would lift the button under the open panel.
    TimerToggleButton->stop();
    if (toggle)
        toggle->SetDown(true);
    // The size is settled first, because PlaceBelow works from the panel's width.
    adjustSize();
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    move(PlaceBelow(corner, width()));
    show();
}

void TFormAdvancedBatch::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The button is still down while the timer runs, so a press that closed the popup meets the
    // Down() test in Open and ends there.
    TimerToggleButton->start();
}

void TFormAdvancedBatch::TimerToggleButtonTimer()
{
    TimerToggleButton->stop();
    // The pointer is guarded: if the button was destroyed in the meantime it is null, the cast
    // gives null and nothing happens.
    if (auto *toggle = qobject_cast<TVostXpButton *>(FButton.data()))
        toggle->SetDown(false);
}
