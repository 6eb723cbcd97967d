// Every text the item editors show comes from the resource strings: with a
// language file that translates each of their texts, nothing English is left.
#include "platform/UnitLocalizer.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/designer/UnitPropertyText.h"
#include "reports/pages/UnitEditorTexts.h"
#include "reports/pages/UnitFormAnchor.h"
#include "reports/pages/UnitFormExpressionTest.h"
#include "reports/pages/UnitFormMemoEditor.h"
#include "reports/pages/UnitMemoFields.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TestEditorTextsImpl {

using namespace EditorTexts;

// The texts the editors show; each is translated by the test's language.
const TResStringRec *const Texts[] = {
    &SOK, &SCancelButton, &SMemoEditorTitle, &SFieldBatchID, &SFieldFilePath, &SFieldTodaysDate, &SFieldRows,
    &SFieldReadings, &SFieldCreateDate, &SFieldUpdateDate, &SFieldHighLimit, &SFieldLowLimit, &SFieldNote,
    &SFieldAverage, &SFieldStdDev, &SFieldMax, &SFieldMin, &SFieldRange, &SFieldBelowLimit, &SFieldAboveLimit,
    &SFieldPerBelowLimit, &SFieldPerAboveLimit, &SFieldPageNumber, &SFieldUnits, &SFieldOverRange,
    &SFieldUnderRange, &SFieldPerOverRange, &SFieldPerUnderRange, &SFieldCoefficient, &SFieldNominal,
    &SField8020Rule, &SFieldBelowReasonable, &SFieldMeanAboveNominal, &SFieldMaxBelowNominal,
    &SField8020PercentOfLow, &SField8020PercentBeforeFail, &SField8020MultipleOfNominal, &SFieldCustomTagNames,
    &SFieldCustomTagValues, &SFieldGaugeMeasureType, &SFieldCalibrationMethod, &SFieldProbeSerial,
    &SFieldProbeType, &SFieldProbeSubTypes, &SFieldOffset, &SFieldGaugeType, &SFieldBatchType,
    &SFieldUnitsDescription, &SFieldBatchGroupName, &SFieldBatchColumn, &SExpressionTestTitle, &SExpressionHeading,
    &SCompareLess, &SCompareGreater, &SCompareEquals, &SCompareLessOrEqual, &SCompareGreaterOrEqual,
    &SCompareNotEqual, &SChangeColour, &SColourIfTrue, &SColourIfFalse, &SChangeText, &STextIfTrue, &STextIfFalse,
    &SAnchorTitle, &SAnchorTop, &SAnchorLeft, &SAnchorRight, &SAnchorBottom, &SPropertyEditorTitle,
};

// The language file puts this character before each English text, so a shown text that does not
// begin with it did not go through the language file.
const QString Mark = QStringLiteral("\u00bb");

// The captions, labels, button and action texts and list entries of a form.
QStringList ShownTexts(QWidget &form)
{
    // The window title goes in first. Whatever turns out empty, here or below, is dropped at the
    // end, so a form without a title adds nothing to the count.
    QStringList texts{form.windowTitle()};
    for (const QLabel *label : form.findChildren<QLabel *>())
        texts << label->text();
    // A button without text is taken by its accessible name, unless it holds labels: the loop
    // above has already collected those.
    for (const QAbstractButton *button : form.findChildren<QAbstractButton *>())
        if (!button->text().isEmpty() || button->findChildren<QLabel *>().isEmpty())
            texts << (button->text().isEmpty() ? button->accessibleName() : button->text());
    for (const QAction *action : form.findChildren<QAction *>())
        texts << action->text();
    texts.removeAll(QString());
    return texts;
}

// Runs a test under a language made for it: SetUp writes a language file with a marked copy of
// each entry in Texts and switches to it, ExpectAllTranslated looks for the mark on a form, and
// TearDown puts the language folder and the built-in language back for the tests that follow.
class ItemEditorTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QFile file(Dir.filePath(QStringLiteral("Test.lng")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Language]\nName=Test\nLocaleID=1031\n[Strings]\n");
        // One line for each text, keyed by the resource's name: the text "Low Limit" becomes the
        // name, an equals sign and "»Low Limit". The mark is written as UTF-8.
        for (const TResStringRec *text : Texts)
            file.write(QByteArray(text->Name) + '=' + Mark.toUtf8() + text->Text + '\n');
        // Closing flushes the lines to disk; the localizer reads the file only after this.
        file.close();
        // Texts cached for all threads stay as the program started (a language
        // change restarts it): the property editor's anchor texts are taken
        // before the language changes, so later tests see them in English.
        AnchorTexts();
        // Has to be read before the folder is replaced, as TearDown needs the earlier one.
        Folder = Localizer().LanguageFolder();
        Localizer().SetLanguageFolder(Dir.path());
        // 1031 is the LocaleID written into the header of the file above.
        ASSERT_TRUE(Localizer().SwitchLanguage(1031));
    }
    void TearDown() override
    {
        Localizer().SetLanguageFolder(Folder);
        Localizer().SwitchLanguage(TLocalizer::BuiltInLocaleID);
    }

    // The least number of texts keeps the check from passing on a form where few or none were
    // found, since the loop alone would accept an empty list.
    void ExpectAllTranslated(QWidget &form, int least)
    {
        const QStringList texts = ShownTexts(form);
        EXPECT_GE(texts.size(), least) << form.metaObject()->className();
        for (const QString &text : texts)
            EXPECT_TRUE(text.startsWith(Mark)) << text.toStdString() << " in " << form.metaObject()->className();
    }

    QTemporaryDir Dir;
    QString Folder;
};

TEST_F(ItemEditorTexts, EveryTextOfTheItemEditorsIsTranslated)
{
    TFormMemoEditor memo;
    ExpectAllTranslated(memo, 3 + 46);
    EXPECT_EQ(memo.FieldButtons[mfLowLimit]->accessibleName(), Mark + QStringLiteral("Low Limit"));

    TFormExpressionTest expression;
    ExpectAllTranslated(expression, 10);
    // ShownTexts does not look into combo boxes, so the six comparisons are checked entry by entry
    // here.
    ASSERT_EQ(expression.ComboBoxExpressionCompare->count(), 6);
    for (int i = 0; i < expression.ComboBoxExpressionCompare->count(); ++i)
        EXPECT_TRUE(expression.ComboBoxExpressionCompare->itemText(i).startsWith(Mark)) << i;
    EXPECT_EQ(expression.ComboBoxExpressionCompare->itemText(1), Mark + QStringLiteral("greater than"));

    TFormAnchor anchor;
    ExpectAllTranslated(anchor, 5);

    TFormPropertyEditor properties;
    // No property list is set, so one text, such as the window title, is enough.
    ExpectAllTranslated(properties, 1);
}

} // namespace TestEditorTextsImpl
