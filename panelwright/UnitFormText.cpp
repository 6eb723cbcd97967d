/*
 * Lets the user type some lines of text and pick a font family and size for them. The constructor
 * builds all the widgets and fetches their labels once, so a language switch shows only in a
 * dialog built afterwards. The widgets stay open to the caller, while FontSize and Lines turn
 * their contents into plain values.
 */
#include "panelwright/UnitFormText.h"

#include "panelwright/UnitResStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Panelwright {

TFormText::TFormText(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(SPwText));
    ComboBoxFont = new QComboBox(this);
    ComboBoxFont->addItems(QFontDatabase::families(QFontDatabase::Any));
    // Arial, or where it is not installed its metric twin, else the desktop's font.
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), font().family()}) {
        const int index = ComboBoxFont->findText(family);
        // The first family found wins; with none found the box keeps its own first entry.
        if (index >= 0) {
            ComboBoxFont->setCurrentIndex(index);
            break;
        }
    }
    ComboBoxFontSize = new QComboBox(this);
    for (int size = 6; size <= 20; ++size)
        ComboBoxFontSize->addItem(QString::number(size));
    // Picks the entry by its text, so it must follow the loop that adds it.
    ComboBoxFontSize->setCurrentText(QStringLiteral("8"));
    MemoText = new QPlainTextEdit(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LoadResString(SPwOK));
    buttons->button(QDialogButtonBox::Cancel)->setText(LoadResString(SPwCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(LoadResString(SPwFont), ComboBoxFont);
    form->addRow(LoadResString(SPwFontSize), ComboBoxFontSize);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MemoText);
    layout->addWidget(buttons);
    resize(360, 240);
}

int TFormText::FontSize() const
{
    bool ok = false;
    const int size = ComboBoxFontSize->currentText().trimmed().toInt(&ok);
    return ok ? size : 8;
}

QStringList TFormText::Lines() const
{
    // Blank lines are kept: "a\n\nb" gives three entries, and an empty memo gives one empty
    // string, not an empty list.
    return MemoText->toPlainText().split(QLatin1Char('\n'));
}

void TFormText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MemoText->setFocus(Qt::OtherFocusReason);
}

} // namespace Panelwright
