#include "app/gauges/UnitFormAddGaugeWizard.h"

#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormAddGaugeWizard::TFormAddGaugeWizard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAddGaugeWizard"));
    setWindowTitle(LoadResString(SAddGaugeTitle));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(LoadResString(SAddGaugeStandIn), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    ListGauges = new QListWidget(this);
    layout->addWidget(ListGauges);
    ButtonRemove = new QPushButton(LoadResString(SRemove), this);
    connect(ButtonRemove, &QPushButton::clicked, this, [this] { RemoveGauge(ListGauges->currentRow()); });
    layout->addWidget(ButtonRemove, 0, Qt::AlignLeft);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 300);
    ApplyUIFont(this);
}

void TFormAddGaugeWizard::LoadControls()
{
    ListGauges->clear();
    std::lock_guard lock(Gauges.LockObject());
    for (int i = 0; i < Gauges.Count(); ++i)
        ListGauges->addItem(Gauges.GetItem(i)->Description);
    ButtonRemove->setEnabled(Gauges.Count() > 0);
}

void TFormAddGaugeWizard::RemoveGauge(int row)
{
    {
        std::lock_guard lock(Gauges.LockObject());
        if (row < 0 || row >= Gauges.Count())
            return;
        Gauges.Delete(row);
    }
    LoadControls();
}

void TFormAddGaugeWizard::showEvent(QShowEvent *event)
{
    LoadControls();
    QDialog::showEvent(event);
}
