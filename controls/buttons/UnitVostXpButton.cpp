/*
 * Keeps a speed button's pressed state in step with the mouse, its group and an optional QAction,
 * and paints it. FDown is the lasting state and FState the look shown now; mouse handlers, SetDown
 * and ButtonPressed change them, and RepairState fits FState to the enabled state just before
 * painting. Buttons with the same parent and the same non-zero GroupIndex form a group, told of
 * changes through UpdateExclusive. A finished mouse press settles Down first and then calls Click,
 * which runs OnClick or triggers the action.
 */
#include "controls/buttons/UnitVostXpButton.h"

#include "controls/themes/UnitClassicDraw.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "controls/themes/UnitThemeServices.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

TVostXpButtonActionLink::TVostXpButtonActionLink(TVostXpButton *client, QAction *action)
    : FClient(client), FAction(action), FChecked(action && action->isChecked())
{
}

bool TVostXpButtonActionLink::IsCheckedLinked() const
{
    // Comparing Down with the last followed state tells whether the two still agree; a button that
    // has drifted is left alone until they match again.
    return FAction && FClient->GroupIndex() != 0 && FClient->Down() == FChecked;
}

void TVostXpButtonActionLink::SetChecked(bool value)
{
    // The link test must come before FChecked changes, as it compares Down with the old value.
    // SetDown may refuse to raise the button; FChecked still takes the new value, and the two are
    // then out of step.
    if (IsCheckedLinked())
        FClient->SetDown(value);
    FChecked = value;
}

TVostXpButton::TVostXpButton(QWidget *parent) : QWidget(parent)
{
    resize(23, 22);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

TVostXpButton::~TVostXpButton() = default;

QAction *TVostXpButton::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TVostXpButton::SetAction(QAction *action)
{
    // Drops the old action's connections to this button, the destroyed handler included, so that a
    // former action can't reset the link of a new one.
    if (QAction *old = Action())
        disconnect(old, nullptr, this, nullptr);
    FActionLink.reset();
    if (!action)
        return;
    FActionLink = std::make_unique<TVostXpButtonActionLink>(this, action);
    // One change of the checked state can emit both signals. The second call finds FChecked
    // already equal and leaves Down alone.
    connect(action, &QAction::changed, this, &TVostXpButton::ActionChanged);
    connect(action, &QAction::toggled, this, &TVostXpButton::ActionChanged);
    connect(action, &QObject::destroyed, this, [this] { FActionLink.reset(); });
    SetCaption(action->text());
    setEnabled(action->isEnabled());
    setVisible(action->isVisible());
    setToolTip(action->toolTip());
    // Without a group SetDown turns true into false, so set GroupIndex before the action if its
    // checked state is to show.
    SetDown(action->isChecked());
    FActionLink->FChecked = action->isChecked();
}

void TVostXpButton::ActionChanged()
{
    QAction *action = Action();
    if (!action)
        return;
    SetCaption(action->text());
    setEnabled(action->isEnabled());
    setToolTip(action->toolTip());
    if (action->isChecked() != FActionLink->FChecked)
        FActionLink->SetChecked(action->isChecked());
}

void TVostXpButton::SetAllowAllUp(bool value)
{
    if (FAllowAllUp != value) {
        // Siblings copy this flag in ButtonPressed, so the whole group shares one AllowAllUp.
        FAllowAllUp = value;
        UpdateExclusive();
    }
}

void TVostXpButton::SetCaption(const QString &value)
{
    if (FCaption == value)
        return;
    FCaption = value;
    delete FAccelerator;
    FAccelerator = nullptr;
    // A caption such as "&Save" yields Alt+S. The old shortcut has to go first, or its key would
    // stay active. The shortcut calls Click directly and so doesn't toggle Down itself, as a mouse
    // click on a grouped button does.
    const QKeySequence key = QKeySequence::mnemonic(value);
    if (!key.isEmpty()) {
        FAccelerator = new QShortcut(key, this);
        connect(FAccelerator, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible())
                Click();
        });
    }
    update();
}

void TVostXpButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown)
        return;
    // Without AllowAllUp a down button can't be raised from here; it comes up when another button
    // of its group goes down, through ButtonPressed.
    if (FDown && !FAllowAllUp)
        return;
    FDown = value;
    if (value) {
        // In bsDown the button already looks pressed, and the mouse release that ends the press
        // asks for the repaint.
        if (FState == TButtonState::bsUp)
            update();
        FState = TButtonState::bsExclusive;
    } else {
        FState = TButtonState::bsUp;
        update();
    }
    // FDown must be set by now, because the siblings read it from the sender to decide whether to
    // come up.
    if (value)
        UpdateExclusive();
}

void TVostXpButton::SetFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value && ThemeServices().ThemesEnabled();
    update();
}

void TVostXpButton::SetGlyph(const QImage &value)
{
    FGlyph.SetGlyph(value);
    update();
}

void TVostXpButton::SetGroupIndex(int value)
{
    if (FGroupIndex != value) {
        FGroupIndex = value;
        UpdateExclusive();
    }
}

void TVostXpButton::SetLayout(TButtonLayout value)
{
    if (FLayout != value) {
        FLayout = value;
        update();
    }
}

void TVostXpButton::SetMargin(int value)
{
    // The lower limit matches CalcLayout, where -1 means centred and smaller values have no such
    // meaning.
    if (FMargin != value && value >= -1) {
        FMargin = value;
        update();
    }
}

void TVostXpButton::SetNumGlyphs(int value)
{
    FGlyph.SetNumGlyphs(value);
    update();
}

void TVostXpButton::SetSpacing(int value)
{
    if (FSpacing != value) {
        FSpacing = value;
        update();
    }
}

void TVostXpButton::SetTransparent(bool value)
{
    if (FTransparent != value) {
        FTransparent = value;
        update();
    }
}

void TVostXpButton::SetDesigning(bool value)
{
    FDesigning = value;
    update();
}

void TVostXpButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<TVostXpButton *>(Qt::FindDirectChildrenOnly);
    for (TVostXpButton *b : siblings)
        if (b != this)
            b->ButtonPressed(this);
}

void TVostXpButton::ButtonPressed(TVostXpButton *sender)
{
    if (sender->FGroupIndex != FGroupIndex)
        return;
    // FDown is written directly because SetDown would refuse when AllowAllUp is off. It also
    // avoids a further round of UpdateExclusive.
    if (sender->FDown && FDown) {
        FDown = false;
        FState = TButtonState::bsUp;
        update();
    }
    FAllowAllUp = sender->FAllowAllUp;
}

void TVostXpButton::Click()
{
    // A handler in OnClick takes the place of the action's trigger, so the action does not fire as
    // well.
    if (QAction *action = Action(); action && OnClick == nullptr)
        action->trigger();
    if (OnClick)
        OnClick(this);
}

void TVostXpButton::mousePressEvent(QMouseEvent *e)
{
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
    // OnMouseDown has already run, so a handler that disables the button also stops the press from
    // starting.
    if (e->button() == Qt::LeftButton && isEnabled()) {
        if (!FDown) {
            FState = TButtonState::bsDown;
            update();
        }
        FDragging = true;
    }
}

void TVostXpButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt sends a double click in place of the second press. Passing it on lets the release that
    // follows count as a second click.
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TVostXpButton::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMouseMove)
        OnMouseMove(this, e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
    if (!FDragging)
        return;
    // Leaving the button during a press shows it up again and coming back presses it; a button
    // that is down keeps its exclusive look in both cases.
    TButtonState next = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    if (rect().contains(e->position().toPoint()))
        next = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
    if (next != FState) {
        FState = next;
        update();
    }
}

void TVostXpButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
    // Releasing another button during a left press leaves that press going.
    if (!FDragging || e->button() != Qt::LeftButton)
        return;
    FDragging = false;
    const bool doClick = rect().contains(e->position().toPoint());
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        update();
    } else if (doClick) {
        SetDown(!FDown);
        if (FDown)
            update();
        else if (FState != TButtonState::bsUp) { // a down button that stays down
            FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
            update();
        }
    } else {
        if (FDown)
            FState = TButtonState::bsExclusive;
        update();
    }
    // Handlers see the settled Down. If a linked checkable action toggles here from unchecked,
    // Down is already true while FChecked is still false, so SetChecked just records the new state
    // and doesn't set Down again.
    if (doClick)
        Click();
}

void TVostXpButton::enterEvent(QEnterEvent *)
{
    // No hot state: nothing to redraw.
}

void TVostXpButton::leaveEvent(QEvent *)
{
}

void TVostXpButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange ||
        e->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(e);
}

void TVostXpButton::RepairState()
{
    // Runs at each paint, so after an enabled change State() can lag until the repaint. Disabling
    // ends a press in progress; on enabling, the look is rebuilt from FDown.
    if (!isEnabled()) {
        FState = TButtonState::bsDisabled;
        FDragging = false;
    } else if (FState == TButtonState::bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
}

void TVostXpButton::paintEvent(QPaintEvent *)
{
    RepairState();
    QPainter p(this);
    p.setFont(font());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool pressed = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
    QColor fontColor = ColorToRGB(clBtnText, palette());
    if (ThemeServices().ThemesEnabled()) {
        // What lies behind shows through: the widget paints no background.
        TThemedElementDetails details{TThemedPart::ToolBarButton, TThemedState::Hot};
        // Disabled wins over pressed. bsDown and bsExclusive share one themed look, so the dither
        // of the classic path isn't needed here.
        if (FState == TButtonState::bsDisabled)
            details.State = TThemedState::Disabled;
        else if (pressed)
            details.State = TThemedState::Pressed;
        ThemeServices().DrawElement(p, details, rect(), this);
        const QRect content = ThemeServices().ContentRect(details, rect(), this);
        QPoint offset(0, 0);
        if (details.State == TThemedState::Pressed) {
            fontColor = ColorToRGB(clHighlightText, palette());
            offset = QPoint(1, 0);
        } else if (details.State == TThemedState::Disabled) {
            fontColor = ColorToRGB(clGrayText, palette());
        }
        // The two invalid colours make Draw write a disabled caption once in grey, without the
        // classic embossing.
        FGlyph.Draw(p, content, offset, FCaption, FLayout, FMargin, FSpacing, FState, FTransparent, rtl, fontColor,
                    QColor(), QColor());
        return;
    }
    QRect paintRect = rect();
    if (!FFlat) {
        paintRect = DrawButtonFace(p, paintRect, pressed);
    } else {
        if (pressed || FDesigning)
            DrawEdge(p, paintRect, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, !FTransparent);
        else if (!FTransparent)
            p.fillRect(paintRect, ColorToRGB(clBtnFace, palette()));
        paintRect.adjust(1, 1, -1, -1);
    }
    QPoint offset(0, 0);
    if (pressed) {
        // The dither sets a button that stays down apart from one merely held by the mouse. It
        // must be painted before the glyph and caption, which lie on top.
        if (FState == TButtonState::bsExclusive)
            FillDither(p, paintRect, ColorToRGB(clBtnFace, palette()), ColorToRGB(clBtnHighlight, palette()));
        offset = QPoint(1, 1);
    }
    FGlyph.Draw(p, paintRect, offset, FCaption, FLayout, FMargin, FSpacing, FState, FTransparent, rtl, fontColor,
                ColorToRGB(clBtnHighlight, palette()), ColorToRGB(clBtnShadow, palette()));
}
