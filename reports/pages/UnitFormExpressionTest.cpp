/*
 * Edits a condition held as lines of settings in EditedProperty, through one shared dialog that
 * ExpressionTestForm hands out. Showing the form parses the property's text into a TSettings and
 * fills the controls; OK builds a new TSettings from the controls and writes the text back, while
 * Cancel leaves the property as it was. EditedProperty therefore has to be set before the form is
 * shown, and the setting names read in showEvent must match those written in ButtonOKClick.
 * Colours travel as integers kept in the item data of the two colour boxes.
 */
#include "reports/pages/UnitFormExpressionTest.h"

#include "reports/pages/UnitEditorTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitSettings.h"
#include "reports/designer/UnitPropertyText.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitProperty.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdint>

namespace FormExpressionTestImpl {

QComboBox *ColorBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    // Filling through SetColorBoxValue gives the basic colours the same swatch and data as colours
    // added later, and a value that occurs twice is entered once.
    for (const QString &name : BasicColorNames())
        TFormExpressionTest::SetColorBoxValue(*box, ColorFromText(name));
    // The calls above also selected their entry, so the last basic colour is current here; a new
    // box should start with nothing chosen.
    box->setCurrentIndex(-1);
    return box;
}

// The QPointer turns null by itself when the form is deleted, so ExpressionTestForm can tell that
// a new one is needed.
QPointer<TFormExpressionTest> Instance;

// Runs as a post routine of the application; if the form is already gone, the pointer is null and
// the delete does nothing.
void DestroyInstance() { delete Instance.data(); }

} // namespace FormExpressionTestImpl

TFormExpressionTest::TFormExpressionTest(QWidget *parent) : TPropertyForm(parent)
{
    using FormExpressionTestImpl::ColorBox;
    setWindowTitle(LoadResString(EditorTexts::SExpressionTestTitle));
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QLabel(LoadResString(EditorTexts::SExpressionHeading), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *row = new QHBoxLayout;
    EditExpressionLeft = new QLineEdit(this);
    ComboBoxExpressionCompare = new QComboBox(this);
    // In the order of the stored comparison codes.
    for (const TResStringRec *compare :
         {&EditorTexts::SCompareLess, &EditorTexts::SCompareGreater, &EditorTexts::SCompareEquals,
          &EditorTexts::SCompareLessOrEqual, &EditorTexts::SCompareGreaterOrEqual, &EditorTexts::SCompareNotEqual})
        ComboBoxExpressionCompare->addItem(LoadResString(*compare));
    EditExpressionRight = new QLineEdit(this);
    row->addWidget(EditExpressionLeft, 1);
    row->addWidget(ComboBoxExpressionCompare);
    row->addWidget(EditExpressionRight, 1);
    layout->addLayout(row);

    auto *grid = new QGridLayout;
    CheckBoxChangeColor = new QCheckBox(LoadResString(EditorTexts::SChangeColour), this);
    ColorBoxColorIfTrue = ColorBox(this);
    ColorBoxColorIfFalse = ColorBox(this);
    grid->addWidget(CheckBoxChangeColor, 0, 0, 1, 4);
    grid->addWidget(new QLabel(LoadResString(EditorTexts::SColourIfTrue), this), 1, 0);
    grid->addWidget(ColorBoxColorIfTrue, 1, 1);
    grid->addWidget(new QLabel(LoadResString(EditorTexts::SColourIfFalse), this), 1, 2);
    grid->addWidget(ColorBoxColorIfFalse, 1, 3);
    CheckBoxChangeText = new QCheckBox(LoadResString(EditorTexts::SChangeText), this);
    EditTextIfTrue = new QLineEdit(this);
    EditTextIfFalse = new QLineEdit(this);
    grid->addWidget(CheckBoxChangeText, 2, 0, 1, 4);
    grid->addWidget(new QLabel(LoadResString(EditorTexts::STextIfTrue), this), 3, 0);
    grid->addWidget(EditTextIfTrue, 3, 1);
    grid->addWidget(new QLabel(LoadResString(EditorTexts::STextIfFalse), this), 3, 2);
    grid->addWidget(EditTextIfFalse, 3, 3);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(LoadResString(EditorTexts::SOK), this);
    ButtonCancel = new QPushButton(LoadResString(EditorTexts::SCancelButton), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyUIFont(this);
    // Set again after ApplyUIFont, so the heading stays bold whatever font that call gives the
    // child widgets.
    heading->setFont(bold);
    // The width is at least 520 and the height follows the layout: a hint of 430 by 210 gives a
    // fixed 520 by 210.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

// With nothing chosen the result is 0, the same value showEvent takes for a colour missing from
// the settings.
int TFormExpressionTest::ColorBoxValue(const QComboBox &box)
{
    return box.currentIndex() < 0 ? 0 : box.currentData().toInt();
}

void TFormExpressionTest::SetColorBoxValue(QComboBox &box, int color)
{
    // An unlisted colour is appended, so its index is the new count less one. The form is reused,
    // so such an entry remains in the list for later showings.
    int index = box.findData(color);
    if (index < 0) {
        QPixmap swatch(12, 12);
        swatch.fill(ColorFromRef(color));
        box.addItem(QIcon(swatch), ColorToText(color), color);
        index = box.count() - 1;
    }
    box.setCurrentIndex(index);
}

void TFormExpressionTest::showEvent(QShowEvent *event)
{
    TSettings s;
    // CR LF comes first in the pattern so that it counts as one break; tried after a lone CR it
    // would yield an extra empty line between two settings.
    if (EditedProperty)
        s.LoadFromStrings(EditedProperty->GetAsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    auto item = [&s](const char *name) {
        const int i = s.IndexOf(QString::fromLatin1(name));
        return i < 0 ? nullptr : s.GetItem(i);
    };
    // A setting that is missing reads as an empty text, 0 or false, so an empty property shows
    // empty fields and the first comparison, less than.
    auto text = [&](const char *name) { const TSettingsItem *i = item(name); return i ? i->GetAsString() : QString(); };
    auto integer = [&](const char *name) { const TSettingsItem *i = item(name); return i ? i->GetAsInteger() : 0; };
    auto flag = [&](const char *name) { const TSettingsItem *i = item(name); return i && i->GetAsBoolean(); };
    EditExpressionLeft->setText(text("ExpressionLeft"));
    EditExpressionRight->setText(text("ExpressionRight"));
    const int compare = integer("ExpressionCompare");
    // A code outside the list selects nothing: with six entries, 5 is the last one accepted and 6
    // gives -1.
    ComboBoxExpressionCompare->setCurrentIndex(compare >= 0 && compare < ComboBoxExpressionCompare->count() ? compare
                                                                                                            : -1);
    CheckBoxChangeColor->setChecked(flag("ChangeColor"));
    // An unset colour is black.
    SetColorBoxValue(*ColorBoxColorIfTrue, integer("ColorTrue"));
    SetColorBoxValue(*ColorBoxColorIfFalse, integer("ColorFalse"));
    CheckBoxChangeText->setChecked(flag("ChangeText"));
    EditTextIfTrue->setText(text("TextTrue"));
    EditTextIfFalse->setText(text("TextFalse"));
    // Centres the form by its own middle: a 520 by 200 form on an available area of 1920 by 1040
    // at the origin moves to (959 - 259, 519 - 99) = (700, 420).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TPropertyForm::showEvent(event);
}

void TFormExpressionTest::ButtonOKClick()
{
    // The text is built from these nine entries alone; other lines of the old text are not carried
    // over.
    TSettings s;
    s.AddValue(QStringLiteral("ExpressionLeft"), EditExpressionLeft->text());
    s.AddValue(QStringLiteral("ExpressionRight"), EditExpressionRight->text());
    // The list position is the stored code, for example 2 for equals. With nothing chosen -1 is
    // stored, which showEvent again shows as no choice.
    s.AddValue(QStringLiteral("ExpressionCompare"), std::int32_t(ComboBoxExpressionCompare->currentIndex()));
    s.AddValue(QStringLiteral("ChangeColor"), CheckBoxChangeColor->isChecked());
    s.AddValue(QStringLiteral("ColorTrue"), std::int32_t(ColorBoxValue(*ColorBoxColorIfTrue)));
    s.AddValue(QStringLiteral("ColorFalse"), std::int32_t(ColorBoxValue(*ColorBoxColorIfFalse)));
    s.AddValue(QStringLiteral("ChangeText"), CheckBoxChangeText->isChecked());
    s.AddValue(QStringLiteral("TextTrue"), EditTextIfTrue->text());
    s.AddValue(QStringLiteral("TextFalse"), EditTextIfFalse->text());
    QStringList lines;
    s.SaveToStrings(lines);
    // The last line ends with CR LF too: lines a and b are stored as a, CR LF, b, CR LF.
    if (EditedProperty)
        EditedProperty->SetAsString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    accept();
}

TPropertyForm *ExpressionTestForm()
{
    using FormExpressionTestImpl::Instance;
    // Widgets need a QApplication; with none, or with a plain QCoreApplication, the result is null
    // and callers must expect that.
    if (!Instance && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Instance = new TFormExpressionTest;
        // Registered so that the form is destroyed while the application object is shutting down,
        // not later with the static objects.
        qAddPostRoutine(FormExpressionTestImpl::DestroyInstance);
    }
    return Instance.data();
}
