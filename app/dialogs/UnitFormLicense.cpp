/*
 * Fills a read-only text box with the licence text from the resources once, at construction, and
 * closes on OK.
 */
#include "app/dialogs/UnitFormLicense.h"

#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QPlainTextEdit>
#include <QPushButton>

TFormLicense::TFormLicense(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormLicense"));
    setWindowTitle(LoadResString(SSoftwareLicense));
    setFixedSize(453, 279);
    MemoLicense = new QPlainTextEdit(this);
    MemoLicense->setReadOnly(true);
    MemoLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLicense->setPlainText(LoadResString(SMakerLicense));
    MemoLicense->setGeometry(8, 8, 437, 228);
    auto *ok = new QPushButton(LoadResString(SButtonOK), this);
    // The left edge is 365 and the width 80, so the button ends at 445, level with the text box's
    // right edge (8 + 437).
    ok->setGeometry(453 - 88, 246, 80, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ApplyUIFont(this);
}
