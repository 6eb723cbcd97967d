/*
 * Checks the helpers that give a form the UI font and set the screen cursor. Both work on state
 * shared by the whole process, so the tests end with Tahoma set again and no override cursor left.
 */
#include "platform/UnitUIFont.h"
#include "controls/UnitUIHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace TestUIHelpers {

TEST(UIHelpers, ApplyUIFontReachesEveryChildUnlessTheFontIsTahoma)
{
    QWidget form;
    auto *frame = new QFrame(&form);
    // A grandchild with a size of its own: the new family must reach it and leave the 17 points
    // alone.
    auto *label = new QLabel(QStringLiteral("x"), frame);
    QFont big = label->font();
    big.setPointSize(17);
    label->setFont(big);

    SetUIFontNames(QStringLiteral("Tahoma"), QStringLiteral("Tahoma"));
    const QString before = label->font().family();
    ApplyUIFont(&form);
    EXPECT_EQ(label->font().family(), before);

    SetUIFontNames(QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"));
    ApplyUIFont(&form);
    EXPECT_EQ(frame->font().families().value(0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(label->font().families().value(0), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(label->font().pointSize(), 17); // size kept
    SetUIFontNames(QStringLiteral("Tahoma"), QStringLiteral("Tahoma"));
}

TEST(UIHelpers, SetScreenCursorReturnsThePreviousCursor)
{
    EXPECT_EQ(SetScreenCursor(Qt::WaitCursor), Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(SetScreenCursor(Qt::BusyCursor), Qt::WaitCursor);
    // Asking for the arrow removes the override instead of stacking another.
    EXPECT_EQ(SetScreenCursor(Qt::ArrowCursor), Qt::BusyCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace TestUIHelpers
