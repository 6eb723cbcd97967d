#pragma once
// The anchor editor: four toggle buttons in a cross ("Top" above, "Left"
// and "Right", "Bottom" below) for the bits of an "Anchor" property.
#include "reports/pages/UnitPropertyForm.h"

class QAction;

class TFormAnchor : public TPropertyForm
{
public:
    explicit TFormAnchor(QWidget *parent = nullptr);

    QAction *ActionLeft;
    QAction *ActionTop;
    QAction *ActionRight;
    QAction *ActionBottom;

    // However the form closes, the property gets the checked bits.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};

// The one anchor editor, made on first use (needs the application object);
// destroyed when the application ends.
TPropertyForm *AnchorEditorForm();
