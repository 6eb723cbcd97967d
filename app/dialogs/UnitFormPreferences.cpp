#include "app/dialogs/UnitFormPreferences.h"

#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace FormPreferencesImpl {
struct TBoolSetting
{
    QCheckBox *TFormPreferences::*Box;
    const char *Name;
};
const TBoolSetting BoolSettings[] = {
    {&TFormPreferences::CheckOfficeView, "LocalOfficeView"},
    {&TFormPreferences::CheckPreviewImages, "PreviewImages"},
    {&TFormPreferences::CheckPreviewPDF, "PreviewPDF"},
    {&TFormPreferences::CheckPreviewOle, "PreviewOle"},
};
} // namespace FormPreferencesImpl

TFormPreferences::TFormPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPreferences"));
    setWindowTitle(LoadResString(SPreferencesTitle));
    auto *layout = new QVBoxLayout(this);
    CheckOfficeView = new QCheckBox(LoadResString(SOfficeView), this);
    CheckPreviewImages = new QCheckBox(LoadResString(SPreviewImages), this);
    CheckPreviewPDF = new QCheckBox(LoadResString(SPreviewPDF), this);
    CheckPreviewOle = new QCheckBox(LoadResString(SPreviewOle), this);
    for (QCheckBox *box : {CheckOfficeView, CheckPreviewImages, CheckPreviewPDF, CheckPreviewOle})
        layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ApplyUIFont(this);
}

void TFormPreferences::LoadControls()
{
    for (const auto &s : FormPreferencesImpl::BoolSettings)
        (this->*s.Box)->setChecked(SettingsCopy.GetSetting(QLatin1String(s.Name))->GetAsBoolean());
}

void TFormPreferences::StoreControls()
{
    for (const auto &s : FormPreferencesImpl::BoolSettings) {
        TSettingsItem *item = SettingsCopy.GetSetting(QLatin1String(s.Name));
        const bool checked = (this->*s.Box)->isChecked();
        if (item->IsUnset() || item->GetAsBoolean() != checked)
            item->SetAsBoolean(checked);
    }
}

void TFormPreferences::accept()
{
    StoreControls();
    QDialog::accept();
}

void TFormPreferences::showEvent(QShowEvent *event)
{
    LoadControls();
    QDialog::showEvent(event);
}
