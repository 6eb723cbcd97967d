/*
 * Turns clicks on two auto-repeating arrow buttons into single steps of a position and then
 * reports each click through OnClick, so a handler that reads Position already sees the new value.
 */
#include "controls/tabs/UnitUpDown.h"

#include <QToolButton>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent), FPrev(new QToolButton(this)), FNext(new QToolButton(this))
{
    FPrev->setArrowType(Qt::LeftArrow);
    FNext->setArrowType(Qt::RightArrow);
    for (QToolButton *b : {FPrev, FNext}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(FPrev, &QToolButton::clicked, this, [this] { ClickButton(TUDBtnType::btPrev); });
    connect(FNext, &QToolButton::clicked, this, [this] { ClickButton(TUDBtnType::btNext); });
    resize(30, 15);
}

void TUpDown::SetPosition(int value)
{
    FPosition = value;
}

void TUpDown::ClickButton(TUDBtnType button)
{
    if (button == TUDBtnType::btNext)
        FPosition = qMin(FPosition + 1, FMax);
    else
        FPosition = qMax(FPosition - 1, FMin);
    // Runs even when the position stayed at a bound: with FMax 3, a next click at 3 leaves 3 and
    // still calls the handler.
    if (OnClick)
        OnClick(this, button);
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    const int half = width() / 2;
    FPrev->setGeometry(0, 0, half, height());
    FNext->setGeometry(half, 0, width() - half, height());
}
