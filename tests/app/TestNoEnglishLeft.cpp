// The gauge windows and the report windows take every text they show from
// the resource strings: under a language file that translates every text
// they ask for, no English is left on screen (captions, labels, buttons,
// tool tips, actions, column headers, combo entries, tabs, window titles),
// and the shipped German file has a line for each of those texts.
#include "tests/app/TestAppEnvironment.h"
#include "tests/app/ResStringRecording.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitFormAuthOptions.h"
#include "app/gauges/UnitFormDownloadTags.h"
#include "app/gauges/UnitFormGaugeComms.h"
#include "app/gauges/UnitFormRowanMonitor.h"
#include "app/gauges/UnitFormSelectBatch.h"
#include "app/gauges/UnitFormSelectGauge.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/gauges/UnitFormWelcomeScreenWizard128.h"
#include "app/gauges/UnitFormWelcomeScreenWizard64.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitLocalizer.h"
#include "reports/UnitFormReports.h"
#include "reports/UnitFormViewReport.h"
#include "reports/designer/UnitFormPageDesign.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QWizard>

#include <functional>

namespace NoEnglishLeftTest {

using namespace ResStringRecording;

// Only the opening mark is looked for later, so a caption joined from a translated piece and a
// number, such as "‹Interval› 12", still counts as translated.
const QChar Open = QChar(0x2039);
const QChar Close = QChar(0x203A);

// A language whose every text is its English one between marks; texts that
// name things rather than say them (pictures: "GAUGE_EN") stay as they are.
void WriteMarkedLanguage(const QString &file, const QHash<QString, QString> &texts)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The LocaleID has to match the number the test passes to SwitchLanguage, 1043.
    QString body = QStringLiteral("[Language]\nName=Marked\nLocaleID=1043\n[Strings]\n");
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    // The underscore is required: "GAUGE_EN" counts as a name and is left out, while "OK" does not
    // and gets its marks.
    static const QRegularExpression name(QStringLiteral("^[A-Z0-9]+_[A-Z0-9_]+$"));
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        // Texts without a Latin letter, such as "%", get no line either, as there is nothing in
        // them to translate.
        if (!it.value().contains(letter) || it.value().contains(name))
            continue;
        QString text = it.value();
        // Each entry must fit on one line of the file. Backslashes are doubled first; done last,
        // that step would also double the ones just written for line breaks, turning "\n" into
        // "\\n".
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        body += it.key() + u'=' + Open + text + Close + u'\n';
    }
    // UTF-8 is needed because the marks lie outside ASCII. The file is flushed and closed when out
    // goes out of scope, so it is complete before the caller switches language.
    out.write(body.toUtf8());
}

// Labels may hold HTML, whose tag names have small letters and would be taken for English:
// "<b>OK</b>" has to be judged as "OK".
QString Plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a user can read in the window and its children.
QStringList ShownTexts(QWidget &window)
{
    // The list may hold empty and repeated texts; the caller's filter drops both.
    QStringList texts;
    auto actions = [&](const QList<QAction *> &list) {
        for (QAction *a : list) {
            if (a->isSeparator())
                continue;
            // An action with no tool tip of its own returns one made from its text, so one
            // untranslated caption can turn up twice here.
            texts << a->text() << a->toolTip();
            // Menus are followed one level down, and only the captions of their entries are taken.
            if (QMenu *menu = a->menu())
                for (QAction *sub : menu->actions())
                    texts << sub->text();
        }
    };
    // The search goes through all levels and includes hidden children, but not the window itself,
    // which is therefore put in front.
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *w : widgets) {
        // Qt shows a title only on top-level widgets, so a title set on an embedded one is not
        // counted.
        if (w->isWindow())
            texts << w->windowTitle();
        texts << w->toolTip();
        actions(w->actions());
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << Plain(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // The entries of an editable combo are left out; its inner line edit is a child widget
            // and is visited on its own.
            if (!combo->isEditable())
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            // A QTabWidget needs no branch, since its captions sit in a QTabBar child that the
            // search finds.
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << edit->placeholderText();
        else if (auto *vost = qobject_cast<TVostTab2003 *>(w))
            texts << vost->Tabs();
        else if (auto *checked = qobject_cast<TAEGCheckedCombo *>(w))
            texts << checked->Text();
        else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // Only column headers are read, not cells. A QHeaderView is an item view too and
            // shares the model, so the same headers may be added again.
            if (QAbstractItemModel *model = view->model())
                for (int i = 0; i < model->columnCount(); ++i)
                    texts << model->headerData(i, Qt::Horizontal).toString();
        }
        // Show does not turn wizard pages, so the titles are asked of every page rather than read
        // from what is on screen.
        if (auto *wizard = qobject_cast<QWizard *>(w)) {
            for (int id : wizard->pageIds())
                texts << wizard->page(id)->title() << wizard->page(id)->subTitle();
            for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                            QWizard::CancelButton})
                texts << wizard->buttonText(b);
        }
    }
    return texts;
}

// Holds a maker instead of a widget because the test builds each window twice, once in English and
// once in the marked language.
struct TWindow
{
    const char *Name;
    std::function<std::unique_ptr<QWidget>()> Make;
    QStringList Data; // texts the window shows that are data, not its own
};

template <typename T>
std::function<std::unique_ptr<QWidget>()> Plainly()
{
    return [] { return std::make_unique<T>(); };
}

std::vector<TWindow> Windows()
{
    return {
        {"gauge panel", Plainly<TFormGaugeComms>(), {}},
        {"gauges dashboard", Plainly<TFormRowanMonitor>(), {}},
        {"PIN dialog", Plainly<TFormAuthOptions>(), {}},
        {"initial tags", Plainly<TFormDownloadTags>(), {}},
        {"logging interval", Plainly<TFormSetInterval>(), {}},
        {"gauge picker", Plainly<TFormSelectGauge>(), {}},
        {"batch picker", Plainly<TFormSelectBatch>(), {}},
        {"folder for batches", Plainly<TFormDownloadBatches>(), {}},
        {"welcome screen wizard 64", Plainly<TFormWelcomeScreenWizard64>(), {}},
        {"welcome screen wizard 128", Plainly<TFormWelcomeScreenWizard128>(), {}},
        {"report preview", Plainly<TFormViewReport>(), {}},
        {"reports list", Plainly<TFormReports>(), {}},
        {"page design", Plainly<TFormPageDesign>(), {}},
    };
}

// Shows the window as a user first meets it, every tab visited.
void Show(QWidget &w)
{
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    // Pages may fill themselves only when first shown. Both builds go through this same walk, so
    // what is asked for in the second has been recorded in the first.
    for (QTabWidget *tabs : w.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
}

} // namespace NoEnglishLeftTest

TEST(NoEnglishLeft, ALanguageTranslatingEveryTextLeavesNoEnglishInTheGaugeAndReportWindows)
{
    using namespace NoEnglishLeftTest;
    TAppEnvironment env(false);
    Settings().AutoSave = false;
    Settings().Clear();
    const QHash<QString, QString> german = GermanTexts();
    ASSERT_FALSE(german.isEmpty());
    // Kept to be put back after each window, so that the next one is recorded in English again.
    const QString previousFolder = Localizer().LanguageFolder();
    const std::uint32_t previousLocale = Localizer().CurrentLocale();

    for (const TWindow &window : Windows()) {
        SCOPED_TRACE(window.Name);
        // What the window asks for, in English.
        QHash<QString, QString> asked;
        ClearResStringCache();
        {
            // Declared before the window, so the window is destroyed first and the recording
            // covers its whole life.
            TRecording recording;
            std::unique_ptr<QWidget> w = window.Make();
            Show(*w);
            asked = recording.Texts;
        }
        EXPECT_FALSE(asked.isEmpty());
        QStringList noGerman;
        // Only the presence of the key counts; the German wording is not compared with the
        // English.
        for (auto it = asked.begin(); it != asked.end(); ++it)
            if (!german.contains(it.key()))
                noGerman << it.key();
        // QHash has no fixed order, so sorting keeps the failure message the same from run to run.
        noGerman.sort();
        EXPECT_TRUE(noGerman.isEmpty()) << "no German line: " << noGerman.join(u' ').toStdString();

        // The same window again in a language that marks every text.
        QTemporaryDir folder;
        WriteMarkedLanguage(folder.filePath(QStringLiteral("Tessaly.mrk.lng")), asked);
        Localizer().SetLanguageFolder(folder.path());
        ASSERT_TRUE(Localizer().SwitchLanguage(1043));
        ClearResStringCache();
        QStringList english;
        {
            std::unique_ptr<QWidget> w = window.Make();
            Show(*w);
            // Capitals alone ("OK", "PDF") read the same in every language.
            static const QRegularExpression letter(QStringLiteral("[a-z]"));
            // Reports a text that has a small letter, no mark and no exact match in Data: "12 min"
            // is listed, "12 ‹min›" and "12" are not.
            for (const QString &text : ShownTexts(*w))
                if (text.contains(letter) && !text.contains(Open) && !window.Data.contains(text) &&
                    !english.contains(text))
                    english << text;
        }
        // Must come before the end of the pass, when the temporary folder is deleted.
        Localizer().SetLanguageFolder(previousFolder);
        Localizer().SwitchLanguage(previousLocale);
        ClearResStringCache();
        EXPECT_TRUE(english.isEmpty()) << "left in English: \"" << english.join(QStringLiteral("\", \"")).toStdString()
                                       << "\"";
    }
    Settings().Clear();
}
