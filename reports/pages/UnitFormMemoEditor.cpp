/*
 * Edits a memo's text in a plain text box while its field tokens appear under their display names.
 * showEvent takes the text from EditedProperty, turns stored tokens into display tokens and line
 * breaks into plain LF; ButtonOKClick does both steps in reverse and stores the result. In
 * between, a field button inserts the display token of its field at the caret. A static table
 * places the buttons, and its field numbers are the indexes used by UnitMemoFields. EditedProperty
 * has to be set before the form is shown, since the text is read at that moment.
 */
#include "reports/pages/UnitFormMemoEditor.h"

#include "reports/pages/UnitEditorTexts.h"
#include "controls/UnitUIHelpers.h"
#include "reports/pages/UnitMemoFields.h"
#include "reports/pages/UnitProperty.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace FormMemoEditorImpl {

// The field buttons by row and column: caption and field.
struct TFieldButton
{
    const TResStringRec *Caption;
    int Field;
};
using namespace EditorTexts;
// The 8 by 6 grid has 48 places for 47 fields; the fields 0 to 46 each occur once, and the last
// place is left empty by its null caption. A new field needs a place here as well as an entry in
// the field table.
const TFieldButton Buttons[8][6] = {
    {{&SFieldBatchID, 0}, {&SFieldBatchGroupName, 45}, {&SFieldProbeSerial, 38}, {&SFieldTodaysDate, 2},
     {&SFieldBelowLimit, 15}, {&SField8020PercentOfLow, 31}},
    {{&SFieldBatchType, 43}, {&SFieldBatchColumn, 46}, {&SFieldProbeType, 39}, {&SFieldReadings, 4},
     {&SFieldAboveLimit, 16}, {&SField8020PercentBeforeFail, 32}},
    {{&SFieldFilePath, 1}, {&SFieldOffset, 41}, {&SFieldProbeSubTypes, 40}, {&SFieldAverage, 10},
     {&SFieldPerBelowLimit, 17}, {&SField8020MultipleOfNominal, 33}},
    {{&SFieldRows, 3}, {&SFieldHighLimit, 7}, {&SFieldGaugeType, 42}, {&SFieldStdDev, 11},
     {&SFieldPerAboveLimit, 18}, {&SField8020Rule, 27}},
    {{&SFieldNote, 9}, {&SFieldNominal, 26}, {&SFieldGaugeMeasureType, 36}, {&SFieldCoefficient, 25},
     {&SFieldOverRange, 21}, {&SFieldBelowReasonable, 28}},
    {{&SFieldCustomTagNames, 34}, {&SFieldLowLimit, 8}, {&SFieldCalibrationMethod, 37}, {&SFieldMax, 12},
     {&SFieldUnderRange, 22}, {&SFieldMeanAboveNominal, 29}},
    {{&SFieldCustomTagValues, 35}, {&SFieldUnits, 20}, {&SFieldCreateDate, 5}, {&SFieldMin, 13},
     {&SFieldPerOverRange, 23}, {&SFieldMaxBelowNominal, 30}},
    {{&SFieldPageNumber, 19}, {&SFieldUnitsDescription, 44}, {&SFieldUpdateDate, 6}, {&SFieldRange, 14},
     {&SFieldPerUnderRange, 24}, {nullptr, -1}},
};

// A push button whose caption wraps onto two lines.
QPushButton *WrappedButton(const QString &caption, QWidget *parent)
{
    // QPushButton does not wrap its own text, so the caption sits in a label laid over an empty
    // button. The accessible name stands in for the missing button text.
    auto *button = new QPushButton(parent);
    button->setFixedSize(110, 38);
    button->setAccessibleName(caption);
    auto *label = new QLabel(caption, button);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Without this the label would take the mouse events over the caption and the button would not
    // see the click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(label);
    return button;
}

// Becomes null when the form is deleted, which makes MemoEditorForm create a new one.
QPointer<TFormMemoEditor> Instance;

void DestroyInstance() { delete Instance.data(); }

} // namespace FormMemoEditorImpl

TFormMemoEditor::TFormMemoEditor(QWidget *parent) : TPropertyForm(parent)
{
    using namespace FormMemoEditorImpl;
    setWindowTitle(LoadResString(EditorTexts::SMemoEditorTitle));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);

    auto *group = new QGroupBox(this);
    auto *groupLayout = new QVBoxLayout(group);
    MemoText = new QPlainTextEdit(group);
    QFont mono(QStringLiteral("Courier New"));
    // If Courier New is not installed, the hint asks for another typewriter face, so that columns
    // of text still line up.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(13);
    MemoText->setFont(mono);
    MemoText->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(MemoText, 1);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(2); // 112 pixels apart
    grid->setVerticalSpacing(2);   // 40 pixels apart
    // The list gets its full length first because the buttons arrive in grid order, not field
    // order: the second one made already writes to index 45.
    for (int i = 0; i < MemoFieldCount; ++i)
        FieldButtons << nullptr;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 6; ++column) {
            const TFieldButton &b = Buttons[row][column];
            if (!b.Caption)
                continue;
            QPushButton *button = WrappedButton(LoadResString(*b.Caption), group);
            button->setProperty("tag", b.Field);
            // A click then leaves the focus, and with it the caret, in the memo.
            button->setFocusPolicy(Qt::NoFocus);
            const int field = b.Field;
            connect(button, &QPushButton::clicked, this, [this, field] { ButtonPrintDateClick(field); });
            grid->addWidget(button, row, column);
            FieldButtons[field] = button;
        }
    }
    groupLayout->addLayout(grid);
    groupLayout->setAlignment(grid, Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(group, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(LoadResString(EditorTexts::SOK), this);
    // Push buttons in a dialog are auto-default unless told otherwise; switched off here so that
    // Enter does not press OK or Cancel just because the button has the focus.
    ButtonOK->setDefault(false);
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(LoadResString(EditorTexts::SCancelButton), this);
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    StatusBarMemo = new QStatusBar(this);
    // The dialog has its own size grip, so the status bar shows none.
    StatusBarMemo->setSizeGripEnabled(false);
    layout->addWidget(StatusBarMemo);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 560);
    ApplyUIFont(this);
    // ApplyUIFont comes after the first setFont and may reach the memo, so the fixed-width font is
    // set once more.
    MemoText->setFont(mono);
}

void TFormMemoEditor::showEvent(QShowEvent *event)
{
    StatusBarMemo->showMessage(EditedProperty ? EditedProperty->Caption() : QString());
    // Stored texts break lines with CR LF, as the Windows program's files do.
    QString text = EditedProperty ? TokensToDisplay(EditedProperty->GetAsString()) : QString();
    // The editor hands its text back with LF breaks, so it is given LF here and ButtonOKClick
    // decides which break to store.
    MemoText->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    MemoText->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TPropertyForm::showEvent(event);
}

void TFormMemoEditor::ButtonPrintDateClick(int field)
{
    // Text selected in the memo is replaced by the token; otherwise it goes in at the caret.
    MemoText->insertPlainText(MemoFieldDisplayToken(field));
    MemoText->setFocus();
}

void TFormMemoEditor::ButtonOKClick()
{
    if (EditedProperty) {
        // Lines break as they did in the text shown (CR LF for new texts).
        const QString old = EditedProperty->GetAsString();
        // Old text a, LF, b keeps its bare LF. Text with at least one CR LF, or with no break at
        // all, is stored with CR LF throughout, so mixed breaks become uniform.
        const bool bareLineFeeds = old.contains(u'\n') && !old.contains(QStringLiteral("\r\n"));
        QString text = MemoText->toPlainText();
        if (!bareLineFeeds)
            text.replace(u'\n', QStringLiteral("\r\n"));
        // Display names must be turned back before storing, or the saved text would depend on the
        // language it was edited in.
        EditedProperty->SetAsString(DisplayToTokens(text));
    }
    accept();
}

TPropertyForm *MemoEditorForm()
{
    using FormMemoEditorImpl::Instance;
    // Without a QApplication no widget can exist, so the result is null.
    if (!Instance && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Instance = new TFormMemoEditor;
        qAddPostRoutine(FormMemoEditorImpl::DestroyInstance);
    }
    return Instance.data();
}
