#pragma once
// The combo box that tool bars of the action bars show for list actions:
// one entry per list item, each in the text colour the item's data gives.
#include "controls/actionbars/UnitActionBars.h"
#include "controls/combos/EnhCBox.h"

class TCustomComboControlDS;
class TCustomComboBoxDS;

// Links a list action to a combo: the combo's selection change executes the
// action, and the action's items and index fill the combo.
class TComboBoxDSActionLink
{
public:
    TComboBoxDSActionLink(TCustomComboBoxDS *client, TCustomListAction *action);
    TCustomListAction *Action() const { return FAction; }
    // Copies the action's items into the combo and its colour list.
    void LoadItems();

private:
    TCustomComboBoxDS *FClient;
    QPointer<TCustomListAction> FAction;
};

class TCustomComboBoxDS : public TCustomEnhComboBox
{
    Q_OBJECT
public:
    explicit TCustomComboBoxDS(QWidget *parent = nullptr);
    ~TCustomComboBoxDS() override;
    void SetAction(TCustomListAction *action);
    TCustomListAction *Action() const { return FLink ? FLink->Action() : nullptr; }
    void SetDragAutomatic(bool value) override;
    // The action changed: follow its index.
    void ActionChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<TComboBoxDSActionLink> FLink;
    bool FChecking = false;
};

class TCustomActionComboDS : public TCustomComboBoxDS
{
    Q_OBJECT
public:
    TCustomActionComboDS(TCustomComboControlDS *control, QWidget *parent);
    TCustomComboControlDS *Control() const { return FControl; }

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    TCustomComboControlDS *FControl;
};

class TCustomComboControlDS : public TCustomActionControl
{
    Q_OBJECT
public:
    TCustomComboControlDS(TCustomActionBar *bar, TActionClientItem *item);
    TCustomActionComboDS *ComboBox() const { return FCombo; }
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool value);
    QSize CalcSize() const override;
    void SetDragAutomatic(bool value);
    // -pixel size, as form files keep font heights.
    int ComboFontHeight() const;
    int ComboItemHeight() const { return FItemHeight; }
    static constexpr int ComboWidth = 195;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void DrawItem(QPainter &p, const QRect &r, int index, bool selected) const;
    friend class TComboDSItemDelegate;
    TCustomActionComboDS *FCombo;
    bool FShowCaption = false;
    int FItemHeight = 17;
};
