/*
 * Asks for a logging interval, its unit and an optional limit on the number of readings. Callers
 * fill the dialog through the setters and read the getters after it is accepted. The digit-only
 * spin boxes let their text be empty or 0 for a moment while the user types, and ActionOKUpdate
 * judges that raw text, not the stored value, to decide whether OK is enabled. It runs on each
 * edit and once more before accepting.
 */
#include "app/gauges/UnitFormSetInterval.h"

#include "app/shell/UnitAppTexts.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/batch/UnitIntervalConvert.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// maxLength limits the digits and the range limits the number. Three digits can't exceed 999, but
// five could reach 99999, so the limit box also needs the range test in validate().
TDigitUpDown::TDigitUpDown(int maxLength, int minimum, int maximum, QWidget *parent) : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setGroupSeparatorShown(false);
    // Text that is still unfinished when editing ends, such as an empty box, goes back to the last
    // valid number.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setMaxLength(maxLength);
    setKeyboardTracking(true);
}

// Reads the text because value() keeps the last accepted number while the box is empty: after 25
// is deleted, value() is still 25 but this returns 0.
int TDigitUpDown::TextValue() const
{
    bool ok = false;
    const int v = lineEdit()->text().toInt(&ok);
    return ok ? v : 0;
}

// Decides each keystroke. For the range 1 to 32000, "" and "0" are Intermediate and may stand
// while typing, "32000" is Acceptable, and "32001" is Invalid, so its last digit is refused. A
// minus sign is refused too, as it isn't a digit.
QValidator::State TDigitUpDown::validate(QString &text, int &) const
{
    for (const QChar c : text)
        if (!c.isDigit()) {
            QApplication::beep();
            return QValidator::Invalid;
        }
    const int v = text.toInt();
    if (text.isEmpty() || v < minimum())
        return QValidator::Intermediate;
    return v <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

// Leaves unfinished text unchanged, so the correction mode set in the constructor decides what
// replaces it.
void TDigitUpDown::fixup(QString &) const {}

namespace FormSetIntervalRegistry {
TFormSetInterval *Instance = nullptr;
}

TFormSetInterval *FormSetInterval()
{
    return FormSetIntervalRegistry::Instance;
}

TFormSetInterval::TFormSetInterval(QWidget *parent) : QDialog(parent)
{
    if (!FormSetIntervalRegistry::Instance)
        FormSetIntervalRegistry::Instance = this;
    setObjectName(QStringLiteral("FormSetInterval"));
    setWindowTitle(LoadResString(SLoggingIntervalTitle));
    ComboBoxIntervalType = new QComboBox(this);
    ComboBoxIntervalType->setObjectName(QStringLiteral("ComboBoxIntervalType"));
    // The position in the box is the value IntervalType() returns, so the entries must stay in the
    // order of IntervalUnitName's numbers.
    for (int i = 0; i < 4; ++i)
        ComboBoxIntervalType->addItem(IntervalUnitName(i));
    ComboBoxIntervalType->setCurrentIndex(0);
    EditInterval = new TDigitUpDown(3, 1, 999, this);
    EditInterval->setObjectName(QStringLiteral("EditInterval"));
    EditInterval->setValue(1);
    CheckBoxLimit = new QCheckBox(LoadResString(SLimitBatchReadings), this);
    CheckBoxLimit->setObjectName(QStringLiteral("CheckBoxLimit"));
    CheckBoxLimit->setLayoutDirection(Qt::RightToLeft); // the box after its text
    EditLimit = new TDigitUpDown(5, 1, 32000, this);
    EditLimit->setObjectName(QStringLiteral("EditLimit"));
    EditLimit->setValue(1);
    ActionOK = new QAction(LoadResString(SOK), this);
    ButtonOK = new QPushButton(ActionOK->text(), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    connect(ActionOK, &QAction::triggered, this, [this] {
        ActionOKUpdate();
        if (ActionOK->isEnabled())
            accept();
    });
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadResString(SLoggingInterval), this), 0, 0);
    grid->addWidget(EditInterval, 0, 1);
    grid->addWidget(ComboBoxIntervalType, 0, 2);
    grid->addWidget(CheckBoxLimit, 1, 0);
    grid->addWidget(EditLimit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Listens to the text, not to valueChanged: emptying a box leaves its value alone, so
    // valueChanged wouldn't report it and OK would stay enabled.
    connect(EditInterval->Edit(), &QLineEdit::textChanged, this, [this] { ActionOKUpdate(); });
    connect(EditLimit->Edit(), &QLineEdit::textChanged, this, [this] { ActionOKUpdate(); });
    connect(CheckBoxLimit, &QCheckBox::toggled, this, [this] { ActionOKUpdate(); });
    ApplyUIFont(this);
    ActionOKUpdate();
}

void TFormSetInterval::ActionOKUpdate()
{
    // An empty limit box blocks OK only while the limit is checked; the interval must be above 0
    // in either case.
    const bool enabled = EditInterval->TextValue() > 0 && (EditLimit->TextValue() > 0 || !CheckBoxLimit->isChecked());
    ActionOK->setEnabled(enabled);
    ButtonOK->setEnabled(enabled);
}

int TFormSetInterval::Interval() const { return EditInterval->value(); }
// The spin box clamps to its range: 0 becomes 1, and 2000 becomes 999.
void TFormSetInterval::SetInterval(int value) { EditInterval->setValue(value); }
int TFormSetInterval::IntervalType() const { return ComboBoxIntervalType->currentIndex(); }
// An index outside 0 to 3 leaves no unit selected, and IntervalType() then returns -1.
void TFormSetInterval::SetIntervalType(int value) { ComboBoxIntervalType->setCurrentIndex(value); }
bool TFormSetInterval::LimitReadings() const { return CheckBoxLimit->isChecked(); }
void TFormSetInterval::SetLimitReadings(bool value) { CheckBoxLimit->setChecked(value); }
int TFormSetInterval::LimitReadingCount() const { return EditLimit->value(); }
// Clamped to 1 to 32000, whether or not the limit is checked.
void TFormSetInterval::SetLimitReadingCount(int value) { EditLimit->setValue(value); }

TFormSetInterval::~TFormSetInterval()
{
    if (FormSetIntervalRegistry::Instance == this)
        FormSetIntervalRegistry::Instance = nullptr;
}
