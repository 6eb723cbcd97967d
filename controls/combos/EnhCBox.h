#pragma once
// A combo box that, while Flat, draws its own thin frame and drop button:
// sunken and lit while the mouse is over it or it has the focus, plain
// otherwise, and no frame at all while it is being dragged on a bar.
#include "controls/UnitGridTypes.h"
#include "controls/combos/UnitColorList.h"
#include "controls/themes/UnitGraphicsColors.h"

#include <QComboBox>

class TCustomEnhComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCustomEnhComboBox(QWidget *parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool Ctl3D() const { return FCtl3D; }
    int ButtonWidth() const { return FButtonWidth; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    // The colour the box is drawn in (the parent's while ParentColor).
    QColor DrawColour() const;

    int DropDownWidth() const;
    void SetDropDownWidth(int value);
    int HorizontalExtent() const { return FHorizontalExtent; }
    void SetHorizontalExtent(int value);
    QSize ItemExtent(int index) const;

    bool AutoDropDownWidth = false;
    bool AutoHorizontalExtent = false;
    bool ShowLongItemsAsHint = false;
    bool AlwaysActive = false;
    bool DragAutomatic() const { return FDragAutomatic; }
    virtual void SetDragAutomatic(bool value);
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool value);

    bool Hot() const { return FHot; }
    bool ButtonPressed() const { return FPressed; }
    // Whether the frame shows its active (lit) look now.
    bool ActiveLook() const;
    TColorList &Colors() { return FColors; }
    TNotifyEvent OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    void UpdateHint();

    TColorList FColors;

private:
    bool FFlat = true;
    bool FCtl3D = false;
    int FButtonWidth;
    TColor FColor = clWindow;
    bool FParentColor = false;
    TColor FSavedColor = clWindow;
    bool FSavedParentColor = false;
    bool FPressed = false;
    bool FHot = false;
    bool FDragAutomatic = false;
    bool FDesigning = false;
    int FDropDownWidth = 0;
    int FHorizontalExtent = 0;
};
