/*
 * Edits an anchor property through four checkable buttons. showEvent loads the property's bits
 * into the buttons and done writes them back; in between, toggling changes only the buttons. One
 * form is shared, so its state is read anew at each showing.
 */
#include "reports/pages/UnitFormAnchor.h"

#include "reports/pages/UnitEditorTexts.h"
#include "controls/UnitUIHelpers.h"
#include "reports/pages/UnitPageItem.h"
#include "reports/pages/UnitProperty.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

namespace FormAnchorImpl {

// The form owns both action and button. The button mirrors the action's checked state, so the rest
// of the code deals with the actions alone.
QAction *MakeToggle(TFormAnchor &form, QGridLayout &layout, const QString &caption, int row, int column)
{
    auto *action = new QAction(caption, &form);
    action->setCheckable(true);
    auto *button = new QToolButton(&form);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(70, 23);
    layout.addWidget(button, row, column, Qt::AlignCenter);
    return action;
}

// Turns null by itself if the form is deleted elsewhere, so DestroyInstance cannot delete it
// twice.
QPointer<TFormAnchor> Instance;

void DestroyInstance() { delete Instance.data(); }

} // namespace FormAnchorImpl

TFormAnchor::TFormAnchor(QWidget *parent) : TPropertyForm(parent)
{
    using FormAnchorImpl::MakeToggle;
    setWindowTitle(LoadResString(EditorTexts::SAnchorTitle));
    setWindowFlag(Qt::Tool);
    auto *layout = new QGridLayout(this);
    ActionTop = MakeToggle(*this, *layout, LoadResString(EditorTexts::SAnchorTop), 0, 1);
    ActionLeft = MakeToggle(*this, *layout, LoadResString(EditorTexts::SAnchorLeft), 1, 0);
    ActionRight = MakeToggle(*this, *layout, LoadResString(EditorTexts::SAnchorRight), 1, 2);
    ActionBottom = MakeToggle(*this, *layout, LoadResString(EditorTexts::SAnchorBottom), 2, 1);
    resize(233, 88);
    ApplyUIFont(this);
}

void TFormAnchor::showEvent(QShowEvent *event)
{
    // Without a property all four buttons come up unchecked.
    const int bits = EditedProperty ? EditedProperty->GetAsInteger() : 0;
    ActionLeft->setChecked(bits & AnchorLeft);
    ActionTop->setChecked(bits & AnchorTop);
    ActionRight->setChecked(bits & AnchorRight);
    ActionBottom->setChecked(bits & AnchorBottom);
    // Centres the form: at 233 by 88 its own centre is (116, 43), which is taken off the screen's
    // centre.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TPropertyForm::showEvent(event);
}

void TFormAnchor::done(int result)
{
    // The result is not looked at, so a cancel writes too. The value is built from the four
    // buttons alone, before the base class finishes.
    if (EditedProperty)
        EditedProperty->SetAsInteger((ActionLeft->isChecked() ? AnchorLeft : 0) |
                                     (ActionTop->isChecked() ? AnchorTop : 0) |
                                     (ActionRight->isChecked() ? AnchorRight : 0) |
                                     (ActionBottom->isChecked() ? AnchorBottom : 0));
    TPropertyForm::done(result);
}

TPropertyForm *AnchorEditorForm()
{
    using FormAnchorImpl::Instance;
    if (!Instance && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Instance = new TFormAnchor;
        // Goes with the application, while widgets can still be destroyed.
        qAddPostRoutine(FormAnchorImpl::DestroyInstance);
    }
    // Null when there is no QApplication, so callers have to check.
    return Instance.data();
}
