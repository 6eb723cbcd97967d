#pragma once
// A speed button that, while themes are on, always looks like a raised
// tool-bar button: hot when up, pressed when down, whatever Flat says. It has
// no hover state at all, so labels lying on it may pass it mouse enter and
// leave events without making it repaint. Without themes it draws as a
// classic speed button whose flat frame shows only when down.
#include "controls/UnitGridTypes.h"
#include "controls/buttons/UnitButtonGlyph.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QShortcut;
class TVostXpButton;

// Links an action to the button: caption, enabled, visible, hint, and its
// checked state to Down while the link holds.
class TVostXpButtonActionLink
{
public:
    TVostXpButtonActionLink(TVostXpButton *client, QAction *action);
    // The action's checked state drives Down only for a grouped button that
    // is in step with the action (whatever AllowAllUp says).
    bool IsCheckedLinked() const;
    void SetChecked(bool value);
    QAction *Action() const { return FAction; }

private:
    friend class TVostXpButton;
    TVostXpButton *FClient;
    QPointer<QAction> FAction;
    bool FChecked = false; // the action's state the button last followed
};

class TVostXpButton : public QWidget
{
    Q_OBJECT

public:
    explicit TVostXpButton(QWidget *parent = nullptr);
    ~TVostXpButton() override;

    QAction *Action() const;
    void SetAction(QAction *action);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    const QImage &Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const QImage &value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // Design mode of the report designer: a flat frame always shows.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool value);

    TButtonState State() const { return FState; }
    TVostXpButtonActionLink *ActionLink() const { return FActionLink.get(); }

    virtual void Click();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    std::function<void(QObject *, Qt::MouseButton, TShiftState, int X, int Y)> OnMouseDown;
    std::function<void(QObject *, TShiftState, int X, int Y)> OnMouseMove;
    std::function<void(QObject *, Qt::MouseButton, TShiftState, int X, int Y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    friend class TVostXpButtonActionLink;
    void UpdateExclusive();
    // Another button of the group went down.
    void ButtonPressed(TVostXpButton *sender);
    void ActionChanged();
    void RepairState();

    TButtonGlyph FGlyph;
    TButtonState FState = TButtonState::bsUp;
    bool FDragging = false;
    bool FDown = false;
    bool FAllowAllUp = false;
    bool FFlat = false;
    bool FTransparent = true;
    bool FDesigning = false;
    int FGroupIndex = 0;
    int FMargin = -1;
    int FSpacing = 4;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    QString FCaption;
    QShortcut *FAccelerator = nullptr;
    std::unique_ptr<TVostXpButtonActionLink> FActionLink;
};
