#pragma once
// The preferences window as far as it is built: it works on copies of the
// settings and of both tag lists that the main window hands it, and offers
// the file pane's view and preview settings. The main window takes the
// copies back when the window closes with OK.
#include "core/batch/UnitBatchTags.h"
#include "core/settings/UnitSettings.h"

#include <QDialog>

class QCheckBox;

class TFormPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPreferences(QWidget *parent = nullptr);

    TSettings SettingsCopy;
    TBatchTagList BatchTagsCopy;
    TBatchTagList ReportTagsCopy;

    QCheckBox *CheckOfficeView;
    QCheckBox *CheckPreviewImages;
    QCheckBox *CheckPreviewPDF;
    QCheckBox *CheckPreviewOle;

    // The controls from the settings copy (each showing), and back.
    void LoadControls();
    void StoreControls();

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};
