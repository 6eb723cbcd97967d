#include "reports/pages/UnitFormMemoEditor.h"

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
    const char *Caption;
    int Field;
};
const TFieldButton Buttons[8][6] = {
    {{"Batch ID", 0}, {"Batch Group Name", 45}, {"Probe Serial", 38}, {"Todays Date", 2}, {"n < Limit", 15},
     {"% of Limit before fail", 31}},
    {{"Batch Type", 43}, {"Batch Column", 46}, {"Probe Type", 39}, {"Readings", 4}, {"n > Limit", 16},
     {"% of values < Limit before fail", 32}},
    {{"File Path", 1}, {"Offset", 41}, {"Probe Sub Types", 40}, {"Average", 10}, {"% < Limit", 17},
     {"Multiple of Nominal", 33}},
    {{"Rows", 3}, {"High Limit", 7}, {"Gauge Type", 42}, {"Std. Dev.", 11}, {"% > Limit", 18}, {"80/20 Rule", 27}},
    {{"Note", 9}, {"Nominal", 26}, {"Gauge Measure Type", 36}, {"Coef.", 25}, {"n >>", 21},
     {"No. Below Reasonable", 28}},
    {{"Custom Tag Names", 34}, {"Low Limit", 8}, {"Calibration Method", 37}, {"Max", 12}, {"n <<", 22},
     {"Mean above nominal", 29}},
    {{"Custom Tag Values", 35}, {"Units", 20}, {"Create Date", 5}, {"Min", 13}, {"% >>", 23},
     {"Max below x * Nominal", 30}},
    {{"Page No.", 19}, {"Units Description", 44}, {"Update Date", 6}, {"Range", 14}, {"% <<", 24}, {nullptr, -1}},
};

// A push button whose caption wraps onto two lines.
QPushButton *WrappedButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(110, 38);
    button->setAccessibleName(caption);
    auto *label = new QLabel(caption, button);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(3, 1, 3, 1);
    layout->addWidget(label);
    return button;
}

QPointer<TFormMemoEditor> Instance;

void DestroyInstance() { delete Instance.data(); }

} // namespace FormMemoEditorImpl

TFormMemoEditor::TFormMemoEditor(QWidget *parent) : TPropertyForm(parent)
{
    using namespace FormMemoEditorImpl;
    setWindowTitle(QStringLiteral("Text Editor"));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);

    auto *group = new QGroupBox(this);
    auto *groupLayout = new QVBoxLayout(group);
    MemoText = new QPlainTextEdit(group);
    QFont mono(QStringLiteral("Courier New"));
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
    for (int i = 0; i < MemoFieldCount; ++i)
        FieldButtons << nullptr;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 6; ++column) {
            const TFieldButton &b = Buttons[row][column];
            if (!b.Caption)
                continue;
            QPushButton *button = WrappedButton(QString::fromUtf8(b.Caption), group);
            button->setProperty("tag", b.Field);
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
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(false);
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    StatusBarMemo = new QStatusBar(this);
    StatusBarMemo->setSizeGripEnabled(false);
    layout->addWidget(StatusBarMemo);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 560);
    ApplyUIFont(this);
    MemoText->setFont(mono);
}

void TFormMemoEditor::showEvent(QShowEvent *event)
{
    StatusBarMemo->showMessage(EditedProperty ? EditedProperty->Caption : QString());
    // Stored texts break lines with CR LF, as the Windows program's files do.
    QString text = EditedProperty ? TokensToDisplay(EditedProperty->GetAsString()) : QString();
    MemoText->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    MemoText->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TPropertyForm::showEvent(event);
}

void TFormMemoEditor::ButtonPrintDateClick(int field)
{
    MemoText->insertPlainText(MemoFieldDisplayToken(field));
    MemoText->setFocus();
}

void TFormMemoEditor::ButtonOKClick()
{
    if (EditedProperty) {
        // Lines break as they did in the text shown (CR LF for new texts).
        const QString old = EditedProperty->GetAsString();
        const bool bareLineFeeds = old.contains(u'\n') && !old.contains(QStringLiteral("\r\n"));
        QString text = MemoText->toPlainText();
        if (!bareLineFeeds)
            text.replace(u'\n', QStringLiteral("\r\n"));
        EditedProperty->SetAsString(DisplayToTokens(text));
    }
    accept();
}

TPropertyForm *MemoEditorForm()
{
    using FormMemoEditorImpl::Instance;
    if (!Instance && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Instance = new TFormMemoEditor;
        qAddPostRoutine(FormMemoEditorImpl::DestroyInstance);
    }
    return Instance.data();
}
