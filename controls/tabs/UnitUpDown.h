#pragma once
// A horizontal up-down scroller: two arrow buttons side by side that move a
// position between Min and Max (left button down, right button up).
#include "controls/UnitGridTypes.h"

#include <QWidget>

class QToolButton;

enum class TUDBtnType { btNext, btPrev };

class TUpDown : public QWidget
{
    Q_OBJECT

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Position() const { return FPosition; }
    void SetPosition(int value);
    int Min() const { return FMin; }
    void SetMin(int value) { FMin = value; }
    int Max() const { return FMax; }
    void SetMax(int value) { FMax = value; }

    // Acts as a click on one of the buttons.
    void ClickButton(TUDBtnType button);

    std::function<void(QObject *Sender, TUDBtnType Button)> OnClick;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    int FPosition = 0;
    int FMin = 0;
    int FMax = 100;
    QToolButton *FPrev;
    QToolButton *FNext;
};
