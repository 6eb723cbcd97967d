/*
 * Guides the user through choosing a start-up screen and writes it to the gauge. Either an
 * imported graphic is scaled and dithered, or the standard picture is used; both end as on/off
 * pixels in Screen, which feeds the preview as well as the transfer. FormShow resets the pages and
 * loads the settings on each show, PageEnabled decides which pages nextId visits, and page changes
 * drive the work through PageLeft and PageEntered. Entering the transfer page hands Screen to the
 * gauge's thread, and the wizard then waits until ScreenWritten moves it on or ConnectionEnded
 * closes it. FWaitingFor is set only during that wait.
 */
#include "app/gauges/UnitFormWelcomeScreenWizard.h"

#include "app/gauges/UnitDither.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "app/gauges/UnitWelcomeScreenTexts.h"
#include "app/dialogs/UnitFormLicense.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/UnitNotebookDB.h"
#include "controls/misc/uRichEditWithLinks.h"
#include "core/pictures/UnitMetafilePainter.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitShellExecute.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace WelcomeScreenWizardImpl {

// The preview's size: the larger gauge picture and the caption below it.
constexpr int PreviewWidth = 190;
// The caption starts at y 130 in PreviewImage, which leaves 60 rows for it.
constexpr int PreviewHeight = 190;
// Where the display sits in the preview.
constexpr QPoint DisplayAt(29, 33);
// The colour of an "on" pixel in the preview.
const QColor InkColour(16, 16, 16);

// The parent owns the label. Long translations wrap instead of widening the page.
QLabel *Caption(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

QRadioButton *Radio(const TResStringRec &text, const char *name, QWidget *parent)
{
    auto *radio = new QRadioButton(LoadResString(text), parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

// Texts written with CR LF show their line breaks.
QString Lines(const TResStringRec &text)
{
    QString s = LoadResString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Returns unset when the setting was never stored, so a first run can start with true where a
// plain boolean read can't tell "never stored" from false.
bool SettingBool(const char *name, bool unset)
{
    TSettingsItem *item = Settings().GetSetting(QLatin1String(name));
    return item->IsUnset() ? unset : item->GetAsBoolean();
}

// The header picture of the interior pages (55 x 55): a gauge's screen with
// a picture on it.
QPixmap HeaderPicture()
{
    QPixmap pixmap(55, 55);
    // A new pixmap's contents are undefined until filled; the transparent fill also keeps the
    // corners around the rounded gauge clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(90, 96, 104));
    p.drawRoundedRect(QRectF(4, 8, 47, 39), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 206, 190));
    p.drawRect(QRectF(10, 14, 35, 22));
    p.setBrush(InkColour);
    p.drawEllipse(QRectF(14, 18, 10, 10));
    QPolygonF hill;
    // The base of the hill lies at y 36, the lower edge of the screen drawn above (14 + 22), so it
    // seems to stand on that edge.
    hill << QPointF(20, 36) << QPointF(32, 21) << QPointF(45, 36);
    p.drawPolygon(hill);
    return pixmap;
}

// The 2:1 hint beside the ratio text.
QPixmap RatioPicture()
{
    QPixmap pixmap(64, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 4, 60, 30);
    p.drawText(QRect(1, 4, 60, 30), Qt::AlignCenter, QStringLiteral("2:1"));
    return pixmap;
}

} // namespace WelcomeScreenWizardImpl

using namespace WelcomeScreenWizardImpl;

// Does nothing until OnPaint is set, so the box may be shown before it has a painter.
void TWelcomePaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

// Builds all the pages, then the side panel, then the page-change handler. Page callbacks refer to
// widgets made further down, such as PaintBoxScreens, so they must not run until the constructor
// has finished. Qt parents own the widgets; only Picture is held by a smart pointer.
TFormWelcomeScreenWizard::TFormWelcomeScreenWizard(const TLayout &layout, QWidget *parent)
    : QWizard(parent), Layout(layout), Picture(std::make_unique<TVostGraphic>())
{
    setWindowTitle(LoadResString(SWelcomeScreenWizard));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoCancelButtonOnLastPage, true);
    setOption(QWizard::HaveHelpButton, false);
    // Screen takes the gauge's own display size here, and SetDefaultImage and BuildScreen set it
    // again before they fill it.
    Screen.SetSize(Layout.Width, Layout.Height);
    Screen.Clear();

    for (int id = 0; id < PageCount; ++id) {
        // The page is registered under its array index, so a wizard id can be used directly as an
        // index into Pages and PageEnabled.
        Pages[std::size_t(id)] = new TWelcomeWizardPage(this);
        setPage(id, Pages[std::size_t(id)]);
    }
    PageEnabled.fill(true);
    const QPixmap header = HeaderPicture();

    // Welcome.
    {
        TWelcomeWizardPage *page = Pages[PageWelcome];
        page->setObjectName(QStringLiteral("KWizardWelcomePageWelcomeScreen"));
        page->setTitle(LoadResString(SWelcomeTitle));
        auto *layoutBox = new QVBoxLayout(page);
        layoutBox->addWidget(Caption(LoadResString(SWelcomeToWizard), page, true));
        layoutBox->addWidget(Caption(LoadResString(SWelcomeWizardText), page));
        layoutBox->addStretch(1);
    }

    // Welcome type.
    {
        TWelcomeWizardPage *page = Pages[PageWelcomeType];
        page->setObjectName(QStringLiteral("KWizardInteriorPageWelcomeType"));
        page->setTitle(LoadResString(SSelectWelcomeScreen));
        page->setSubTitle(LoadResString(SSelectWelcomeScreenText));
        page->setPixmap(QWizard::LogoPixmap, header);
        auto *box = new QVBoxLayout(page);
        box->addWidget(Caption(LoadResString(SSelectCustomDisplay), page, true));
        RadioButtonWelcomeImport = Radio(SImportAGraphic, "RadioButtonWelcomeImport", page);
        RadioButtonWelcomeDisabled = Radio(SNoWelcomeScreen, "RadioButtonWelcomeDisabled", page);
        box->addWidget(RadioButtonWelcomeImport);
        box->addWidget(RadioButtonWelcomeDisabled);
        box->addSpacing(16);
        auto *design = new QHBoxLayout;
        design->addWidget(Caption(LoadResString(SDesignText), page), 1);
        ButtonDesign = new QPushButton(LoadResString(SDesign), page);
        ButtonDesign->setObjectName(QStringLiteral("ButtonDesign"));
        design->addWidget(ButtonDesign, 0, Qt::AlignTop);
        box->addLayout(design);
        box->addStretch(1);
        connect(ButtonDesign, &QPushButton::clicked, this, [this] { Design(); });
        // Sets the route before the wizard asks nextId() where to go. Without an import, both the
        // file page and the scaling page are skipped, and Screen must go back to the standard
        // picture because an earlier pass may have left an imported one in it.
        page->Validate = [this] {
            const bool import = RadioButtonWelcomeImport->isChecked();
            PageEnabled[PageImport] = import;
            PageEnabled[PageAspect] = import;
            if (!import) {
                SetDefaultImage();
                PaintBoxScreens->update();
            }
            return true;
        };
    }

    // Import.
    {
        TWelcomeWizardPage *page = Pages[PageImport];
        page->setObjectName(QStringLiteral("KWizardInteriorPageImport"));
        page->setTitle(LoadResString(SImportGraphic));
        page->setSubTitle(LoadResString(SImportGraphicText));
        page->setPixmap(QWizard::LogoPixmap, header);
        auto *box = new QVBoxLayout(page);
        box->addWidget(Caption(LoadResString(SSelectGraphic), page, true));
        auto *line = new QHBoxLayout;
        EditFilenameImport = new QLineEdit(page);
        EditFilenameImport->setObjectName(QStringLiteral("EditFilenameImport"));
        ButtonBrowseImport = new QPushButton(LoadResString(SBrowse), page);
        ButtonBrowseImport->setObjectName(QStringLiteral("ButtonBrowseImport"));
        line->addWidget(EditFilenameImport, 1);
        line->addWidget(ButtonBrowseImport);
        box->addLayout(line);
        // ImageRatio and LabelRatio are made only for layouts with the hint, so code that uses
        // them must check Layout.RatioHint first.
        if (Layout.RatioHint) {
            box->addSpacing(16);
            auto *hint = new QHBoxLayout;
            ImageRatio = new QLabel(page);
            ImageRatio->setObjectName(QStringLiteral("ImageRatio"));
            ImageRatio->setPixmap(RatioPicture());
            LabelRatio = Caption(LoadResString(SRatioHint), page);
            LabelRatio->setObjectName(QStringLiteral("LabelRatio"));
            hint->addWidget(ImageRatio, 0, Qt::AlignTop);
            hint->addWidget(LabelRatio, 1);
            box->addLayout(hint);
        }
        box->addStretch(1);
        connect(ButtonBrowseImport, &QPushButton::clicked, this, [this] { Browse(); });
        connect(EditFilenameImport, &QLineEdit::textChanged, this, [this] { Changed(); });
        page->Validate = [this] {
            // Tests only that the path exists. Whether the file can be read as a picture shows
            // when the scaling page opens and calls LoadPicture.
            if (!QFileInfo::exists(EditFilenameImport->text())) {
                Prompts().Message(this, LoadResString(SUnableToLocateFile), QString(), QMessageBox::Ok,
                                  TPromptKind::Error);
                return false;
            }
            return true;
        };
    }

    // Scaling.
    {
        TWelcomeWizardPage *page = Pages[PageAspect];
        page->setObjectName(QStringLiteral("KWizardInteriorPageAspect"));
        page->setTitle(LoadResString(SScalingMethod));
        page->setSubTitle(LoadResString(SScalingMethodText));
        page->setPixmap(QWizard::LogoPixmap, header);
        auto *box = new QVBoxLayout(page);
        box->addWidget(Caption(LoadResString(SSelectScaling), page, true));
        RadioButtonMaintainAspectRatio = Radio(SMaintainAspect, "RadioButtonMaintainAspectRatio", page);
        RadioButtonStretchGraphic = Radio(SStretchGraphic, "RadioButtonStretchGraphic", page);
        box->addWidget(RadioButtonMaintainAspectRatio);
        box->addWidget(RadioButtonStretchGraphic);
        box->addStretch(1);
        // Uses clicked, which setChecked() doesn't emit, so restoring the stored choice doesn't
        // build a screen; a choice by the user does.
        for (QRadioButton *radio : {RadioButtonMaintainAspectRatio, RadioButtonStretchGraphic})
            connect(radio, &QRadioButton::clicked, this, [this] {
                if (!FLoading)
                    BuildScreen();
            });
    }

    // Agreement.
    {
        TWelcomeWizardPage *page = Pages[PageTransferAsk];
        page->setObjectName(QStringLiteral("KWizardInteriorPageTransferAsk"));
        page->setTitle(LoadResString(STransferSetup));
        page->setSubTitle(LoadResString(STransferSetupText));
        page->setPixmap(QWizard::LogoPixmap, header);
        // Past this page the transfer has begun: no way back.
        page->setCommitPage(true);
        auto *box = new QVBoxLayout(page);
        box->addWidget(Caption(LoadResString(SReadBeforeTransfer), page, true));
        RichEditAgreement = new TRichEditWithLinks(page);
        RichEditAgreement->setObjectName(QStringLiteral("RichEditAgreement"));
        RichEditAgreement->setReadOnly(true);
        RichEditAgreement->setPlainText(LoadResString(SWelcomeAgreement));
        box->addWidget(RichEditAgreement, 1);
        RadioButtonNoTransfer = Radio(SNotAccept, "RadioButtonNoTransfer", page);
        RadioButtonYesTransfer = Radio(SAccept, "RadioButtonYesTransfer", page);
        box->addWidget(RadioButtonNoTransfer);
        box->addWidget(RadioButtonYesTransfer);
        // Next stays disabled until the agreement is accepted. The answer changes with the radio
        // buttons, so Changed() must notify this page whenever they toggle.
        page->Complete = [this] { return RadioButtonYesTransfer->isChecked(); };
        // The three link words, at their first occurrence, open the licence.
        const QString text = RichEditAgreement->toPlainText();
        for (const TResStringRec *word : {&SLinkStandard, &SLinkLicensing, &SLinkTerms}) {
            const QString w = LoadResString(*word);
            // An empty word is treated as not found, since indexOf("") would return 0 and mark a
            // place at the very start. A translation that lacks a word just gets no link for it.
            const int at = w.isEmpty() ? -1 : int(text.indexOf(w));
            if (at < 0)
                continue;
            QTextCursor cursor(RichEditAgreement->document());
            cursor.setPosition(at);
            // Selects the word from its first character to just past its last: a word of 5
            // characters found at 12 selects 12 to 17. SetSelLink then works on that selection.
            cursor.setPosition(at + int(w.size()), QTextCursor::KeepAnchor);
            RichEditAgreement->setTextCursor(cursor);
            RichEditAgreement->SetSelLink(true);
        }
        // Puts the cursor back at the start without a selection, so the last link word isn't left
        // highlighted and the text opens at its top.
        QTextCursor start(RichEditAgreement->document());
        RichEditAgreement->setTextCursor(start);
        RichEditAgreement->OnHyperlinkClicked = [this](QObject *, int, int, const QString &) {
            TFormLicense license(this);
            Prompts().ShowModal(license);
        };
    }

    // Transfer.
    {
        TWelcomeWizardPage *page = Pages[PageTransfering];
        page->setObjectName(QStringLiteral("KWizardInteriorPageTransfering"));
        page->setTitle(LoadResString(SWelcomePleaseWait));
        page->setSubTitle(LoadResString(STransferingData));
        page->setPixmap(QWizard::LogoPixmap, header);
        auto *box = new QVBoxLayout(page);
        box->addStretch(1);
        box->addWidget(Caption(LoadResString(SPleaseWaitDotsWelcome), page), 0, Qt::AlignHCenter);
        box->addStretch(1);
        page->Complete = [] { return false; }; // the written screen moves on
    }

    // Completed.
    {
        TWelcomeWizardPage *page = Pages[PageCreated];
        page->setObjectName(QStringLiteral("KWizardWelcomePageWelcomeScreenCreated"));
        auto *box = new QVBoxLayout(page);
        box->addWidget(Caption(Lines(SWizardIsComplete), page));
        box->addStretch(1);
    }

    // The scaling pair is left out: its choice is stored by BuildScreen instead. Switching a pair
    // toggles both buttons, so Changed() runs twice for one click, which only stores the same
    // values again.
    for (QRadioButton *radio :
         {RadioButtonWelcomeImport, RadioButtonWelcomeDisabled, RadioButtonNoTransfer, RadioButtonYesTransfer})
        connect(radio, &QRadioButton::toggled, this, [this] { Changed(); });
    // Each pair is one choice, whatever page holds it.
    for (auto pair : {std::pair{RadioButtonWelcomeImport, RadioButtonWelcomeDisabled},
                      std::pair{RadioButtonMaintainAspectRatio, RadioButtonStretchGraphic},
                      std::pair{RadioButtonNoTransfer, RadioButtonYesTransfer}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }

    // The side panel: the welcome picture on the first and last pages, the
    // preview on the others.
    NotebookSide = new TNotebookDB(this);
    NotebookSide->setObjectName(QStringLiteral("NotebookSide"));
    NotebookSide->setAutoFillBackground(true); // opaque: nothing of the other page shows through
    // The names "Default" and "Screens" are the keys by which PageEntered and PageLeft switch the
    // side panel, so they must match there.
    QWidget *defaultPage = NotebookSide->AddPage(QStringLiteral("Default"));
    defaultPage->setAutoFillBackground(true);
    ImageWelcome = new QLabel(defaultPage);
    ImageWelcome->setObjectName(QStringLiteral("ImageWelcome"));
    ImageWelcome->setAlignment(Qt::AlignCenter);
    auto *defaultBox = new QVBoxLayout(defaultPage);
    defaultBox->setContentsMargins(0, 0, 0, 0);
    defaultBox->addWidget(ImageWelcome);
    QWidget *screensPage = NotebookSide->AddPage(QStringLiteral("Screens"));
    screensPage->setAutoFillBackground(true);
    auto *screensBox = new QVBoxLayout(screensPage);
    screensBox->setContentsMargins(4, 4, 4, 4);
    auto *bevel = new QFrame(screensPage);
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setLineWidth(2);
    auto *bevelBox = new QVBoxLayout(bevel);
    bevelBox->setContentsMargins(2, 2, 2, 2);
    PaintBoxScreens = new TWelcomePaintBox(bevel);
    PaintBoxScreens->setObjectName(QStringLiteral("PaintBoxScreens"));
    // Fixed to the size of PreviewImage, which is drawn at 0, 0 without scaling.
    PaintBoxScreens->setFixedSize(PreviewWidth, PreviewHeight);
    PaintBoxScreens->OnPaint = [this](QPainter &painter) { PaintPreview(painter); };
    bevelBox->addWidget(PaintBoxScreens);
    screensBox->addWidget(bevel, 0, Qt::AlignHCenter | Qt::AlignTop);
    screensBox->addStretch(1);
    NotebookSide->SetActivePage(QStringLiteral("Default"));
    setSideWidget(NotebookSide);

    // FPage supplies the id of the page being left, which the signal doesn't give. It is updated
    // before the handlers run, because PageEntered can start a transfer that shows a message and
    // closes the wizard from inside this call. An id of -1 arrives when the wizard resets and has
    // no page, so both handlers are guarded.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        const int old = FPage;
        FPage = id;
        if (old >= 0)
            PageLeft(old, id);
        if (id >= 0)
            PageEntered(id);
    });
    resize(640, 440);
    ApplyUIFont(this);
}

TFormWelcomeScreenWizard::~TFormWelcomeScreenWizard() = default;

// Finds the next enabled page after the current one. With import switched off, the page after the
// type choice is the agreement. Returning -1 is what makes QWizard treat a page as the last one
// and show Finish.
int TFormWelcomeScreenWizard::nextId() const
{
    for (int id = currentId() + 1; id < PageCount; ++id)
        if (PageEnabled[std::size_t(id)])
            return id;
    return -1;
}

void TFormWelcomeScreenWizard::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the dialog appears with its settings loaded
    // and on its first page.
    FormShow();
    QWizard::showEvent(event);
}

// Brings a possibly reused wizard back to its starting state: texts, stored choices, all pages
// enabled, the standard picture, then the first page. restart() comes last because it sends page
// changes, whose handlers rely on everything set before it.
void TFormWelcomeScreenWizard::FormShow()
{
    FWaitingFor = nullptr;
    setButtonText(QWizard::BackButton, LoadResString(SWizardBack));
    setButtonText(QWizard::NextButton, LoadResString(SWizardNext));
    setButtonText(QWizard::CommitButton, LoadResString(SWizardNext));
    setButtonText(QWizard::FinishButton, LoadResString(SWizardFinish));
    setButtonText(QWizard::CancelButton, LoadResString(SWizardCancel));
    ImageWelcome->setPixmap(GaugeBitmap(QStringLiteral("SIDEBAR")));
    // While this is set, Changed(), StoreSettings() and BuildScreen() return at once. Otherwise
    // checking the first radio button would store the whole form, and the old file name would
    // overwrite the setting before it is read below.
    FLoading = true;
    if (SettingBool("ScreenWizardImportGraphic", true))
        RadioButtonWelcomeImport->setChecked(true);
    else
        RadioButtonWelcomeDisabled->setChecked(true);
    EditFilenameImport->setText(Settings().GetSetting(QStringLiteral("ScreenWizardFilenameImport"))->GetAsString());
    if (SettingBool("ScreenWizardAspectRatio", true))
        RadioButtonMaintainAspectRatio->setChecked(true);
    else
        RadioButtonStretchGraphic->setChecked(true);
    // The agreement is accepted again every time.
    RadioButtonNoTransfer->setChecked(true);
    FLoading = false;
    // An earlier run without an import may have switched off the file and scaling pages.
    PageEnabled.fill(true);
    SetDefaultImage();
    // No page counts as left during the restart: the reset reports -1 and then the first page, and
    // with -1 here neither calls PageLeft.
    FPage = -1;
    restart();
}

// Starts the work that belongs to a page once it is showing. On the scaling page the file is
// loaded afresh each time, so going back and choosing another file takes effect; if loading fails,
// Screen stays as it was.
void TFormWelcomeScreenWizard::PageEntered(int id)
{
    if (id == PageWelcome || id == PageCreated)
        NotebookSide->SetActivePage(QStringLiteral("Default"));
    switch (id) {
    case PageAspect:
        if (LoadPicture())
            BuildScreen();
        break;
    case PageTransfering: Transfer(); break;
    default: break;
    }
    // Tells the page its state may have changed, after the work above has been done.
    Pages[std::size_t(id)]->Changed();
}

// Leaving the first or last page brings the preview into the side panel. The direction is judged
// by ids: going from the scaling page to a lower one restores the standard picture, while going
// forward keeps the built screen for the transfer. A reset passes -1 as the target and counts as
// neither.
void TFormWelcomeScreenWizard::PageLeft(int id, int to)
{
    if (id == PageWelcome || id == PageCreated)
        NotebookSide->SetActivePage(QStringLiteral("Screens"));
    // Back from the scaling page: the gauge's own picture again.
    if (id == PageAspect && to >= 0 && to < id) {
        SetDefaultImage();
        PaintBoxScreens->update();
    }
}

// Stores the choices as they are made, so they survive a cancelled wizard, and lets the agreement
// page decide again whether Next is allowed. The agreement itself is not stored.
void TFormWelcomeScreenWizard::Changed()
{
    if (FLoading)
        return;
    StoreSettings();
    Pages[PageTransferAsk]->Changed();
}

// Has its own loading guard because BuildScreen calls it too, not only Changed().
void TFormWelcomeScreenWizard::StoreSettings()
{
    if (FLoading)
        return;
    TSettings &s = Settings();
    s.GetSetting(QStringLiteral("ScreenWizardImportGraphic"))->SetAsBoolean(RadioButtonWelcomeImport->isChecked());
    s.GetSetting(QStringLiteral("ScreenWizardFilenameImport"))->SetAsString(EditFilenameImport->text());
    s.GetSetting(QStringLiteral("ScreenWizardAspectRatio"))
        ->SetAsBoolean(RadioButtonMaintainAspectRatio->isChecked());
}

void TFormWelcomeScreenWizard::SetDefaultImage()
{
    const QImage standard = StandardStartupPicture().convertToFormat(QImage::Format_RGB32);
    Screen.SetSize(Layout.Width, Layout.Height);
    // Masking off the alpha byte leaves the colour: opaque black 0xFF000000 becomes 0 and turns
    // the pixel on, while white becomes 0xFFFFFF and leaves it off.
    for (int y = 0; y < Layout.Height; ++y)
        for (int x = 0; x < Layout.Width; ++x)
            Screen.SetPixel(x, y, (standard.pixel(x, y) & 0xFFFFFF) == 0);
}

// Fits a picture into the display by width first, and by height if that comes out too tall, then
// centres it. On 128 x 64, a 256 x 64 picture gives h 32 and sits at 0, 16; a 100 x 100 one gives
// h 128, so it becomes 64 x 64 at 32, 0. Without keepAspect, or for a picture with no area, the
// whole display is used, which also avoids dividing by zero.
QRect TFormWelcomeScreenWizard::ScaledRect(QSize picture, int width, int height, bool keepAspect)
{
    if (!keepAspect || picture.width() <= 0 || picture.height() <= 0)
        return QRect(0, 0, width, height);
    // Rounding halves to even, as the default rounding mode does.
    int h = int(std::nearbyint(double(picture.height()) * width / picture.width()));
    int w = width;
    if (h >= height) {
        w = int(std::nearbyint(double(picture.width()) * height / picture.height()));
        h = height;
    }
    // Halves are whole numbers, so an odd size sits slightly off centre: w 63 in 128 starts at 64
    // - 31 = 33, leaving 33 columns on the left and 32 on the right.
    return QRect(width / 2 - w / 2, height / 2 - h / 2, w, h);
}

// Loads the chosen file into Picture without touching Screen; the caller builds the screen only
// when this returns true. Failures raised as Exception end in a message here and don't leave the
// method.
bool TFormWelcomeScreenWizard::LoadPicture()
{
    const QString file = EditFilenameImport->text();
    try {
        Picture->LoadFromFile(file);
        // A metafile the program cannot draw would reach the gauge as a
        // labelled frame: refused instead.
        if (Picture->IsMetafile()) {
            // The file is read a second time because CanDrawMetafile works on the raw bytes, not
            // on the loaded picture. A file that can't be opened again is refused in the same way.
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly) || !CanDrawMetafile(f.readAll())) {
                // Cleared before the throw, so a later click on a scaling button finds no picture
                // to draw instead of the refused one. The throw sits inside the try, so it shares
                // the message below.
                Picture->Clear();
                throw EInvalidGraphic(FormatText(LoadResString(SPictureNotDrawable), {file}));
            }
        }
    } catch (const Exception &e) {
        Prompts().Message(this, e.Message(), QString(), QMessageBox::Ok, TPromptKind::Error);
        return false;
    }
    return true;
}

// Turns Picture into the on/off pixels of Screen: drawn at display size on white, dithered, then
// copied pixel by pixel. Both the preview and the transfer use the result. Called when the scaling
// page opens and on each click of a scaling choice.
void TFormWelcomeScreenWizard::BuildScreen()
{
    if (FLoading)
        return;
    TDither dither;
    dither.Source = QImage(Layout.Width, Layout.Height, QImage::Format_RGB32);
    // White counts as off, so the bands beside or above a picture that keeps its proportions stay
    // empty, and with no picture the source is plain white.
    dither.Source.fill(Qt::white);
    if (Picture->HasPicture()) {
        const QRect rect = ScaledRect(QSize(Picture->GetWidth(), Picture->GetHeight()), Layout.Width,
                                      Layout.Height, RadioButtonMaintainAspectRatio->isChecked());
        QPainter painter(&dither.Source);
        Picture->Draw(painter, QRectF(rect));
    }
    dither.Execute(1);
    Screen.SetSize(Layout.Width, Layout.Height);
    for (int y = 0; y < Layout.Height; ++y) {
        // Reads each row as 32-bit pixels, so Result must be in such a format and at least as
        // large as the layout.
        const auto *row = reinterpret_cast<const QRgb *>(dither.Result.constScanLine(y));
        for (int x = 0; x < Layout.Width; ++x)
            Screen.SetPixel(x, y, (row[x] & 0xFFFFFF) == 0);
    }
    PaintBoxScreens->update();
    // The scaling buttons aren't connected to Changed(), so this is where their choice gets
    // stored.
    StoreSettings();
}

void TFormWelcomeScreenWizard::Browse()
{
    const QString name = Prompts().OpenFileName(this, LoadResString(SImportGraphic), EditFilenameImport->text(),
                                                LoadResString(SImportGraphicFilter));
    // An empty name means the user cancelled, and the old path stays. A new one goes through the
    // edit, whose textChanged stores it.
    if (!name.isEmpty())
        EditFilenameImport->setText(name);
}

// Ends in a slash, because DesignProgram() appends the file name directly. ProgramFolder, when
// set, replaces the application's own folder.
QString TFormWelcomeScreenWizard::DesignFolder() const
{
    return (ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder) + u'/';
}

QString TFormWelcomeScreenWizard::DesignProgram() const
{
    return DesignFolder() + QStringLiteral("panelwright");
}

// Language first, then width and height, so the editor can open at the gauge's display size; a 128
// x 64 layout gives "128" and "64".
QStringList TFormWelcomeScreenWizard::DesignArguments() const
{
    return {u'/' + GetLanguageCode(), QString::number(Layout.Width), QString::number(Layout.Height)};
}

void TFormWelcomeScreenWizard::Design()
{
    const QString program = DesignProgram();
    // Also false when the file doesn't exist, so one message with the full path covers both a
    // missing and a non-executable program.
    if (!QFileInfo(program).isExecutable()) {
        Prompts().Message(this, FormatText(LoadResString(SPanelwrightMissing), {QDir::toNativeSeparators(program)}),
                          QString(), QMessageBox::Ok, TPromptKind::Error);
        return;
    }
    // Not waited for; the user imports what the editor saved.
    if (!ShellStartProgram(program, DesignArguments(), DesignFolder()))
        qCWarning(lcApp) << "the start-up image editor did not start:" << program;
}

// Hands the screen to the gauge's thread and returns at once; the page then waits for
// ScreenWritten or ConnectionEnded. The thread is fetched now, not when the wizard opened, since
// the connection may have changed meanwhile.
void TFormWelcomeScreenWizard::Transfer()
{
    TThreadGaugeComms *thread = GaugeThread ? GaugeThread() : nullptr;
    if (!thread) {
        // The gauge went while the wizard was open: nothing to wait for.
        TransferLost();
        return;
    }
    // The callback stays with the thread and may run after the wizard has been destroyed; the
    // guarded pointer is null by then and the call does nothing.
    QPointer<TFormWelcomeScreenWizard> self(this);
    thread->OnScreenWritten = [self] {
        if (self)
            self->ScreenWritten();
    };
    // Set before the thread is given any work, so the end of the connection is recognised from the
    // first moment. The state change comes last, when the callback, the flag and the pixels are
    // all in place.
    FWaitingFor = thread;
    // When the welcome screen is turned off, pixels are still passed on below; Screen then holds
    // the standard picture set on the type page.
    thread->SetScreenEnabled(!RadioButtonWelcomeDisabled->isChecked());
    thread->SetScreen(Screen);
    thread->SetState(GaugeState::Screen);
}

// Ends the wait before moving on, so a connection that closes afterwards no longer counts as a
// failed transfer. The page test ignores a report that arrives when the transfer page isn't
// showing, which would otherwise skip some other page.
void TFormWelcomeScreenWizard::ScreenWritten()
{
    FWaitingFor = nullptr;
    if (currentId() == PageTransfering)
        next();
}

// Acts only while a transfer is awaited and the wizard is on screen. If GaugeThread still returns
// the awaited thread, the connection that ended was a different one; if it returns null or another
// thread, the awaited one is gone.
void TFormWelcomeScreenWizard::ConnectionEnded()
{
    if (!FWaitingFor || !isVisible())
        return;
    // Another gauge's connection is none of this wizard's business.
    if (GaugeThread && GaugeThread() == FWaitingFor)
        return;
    TransferLost();
}

// Clears the wait before showing the message, so a further ConnectionEnded while the message is
// open can't show a second one. The wizard may also be destroyed in that time, so self is tested
// before any member is used. The base reject() skips the exit question, since there is nothing
// left to confirm.
void TFormWelcomeScreenWizard::TransferLost()
{
    FWaitingFor = nullptr;
    QPointer<TFormWelcomeScreenWizard> self(this);
    Prompts().Message(this, LoadResString(SWelcomeConnectionEnded), windowTitle(), QMessageBox::Ok,
                      TPromptKind::Error);
    if (self && isVisible())
        QWizard::reject();
}

// Closes without asking, unlike reject(), and counts as no lost transfer because the wait is
// dropped first.
void TFormWelcomeScreenWizard::CloseWizard()
{
    FWaitingFor = nullptr;
    if (isVisible())
        QWizard::reject();
}

// Asks before leaving when the user cancels. On No, nothing changes: the wizard stays open and a
// running wait goes on.
void TFormWelcomeScreenWizard::reject()
{
    if (Prompts().Message(this, LoadResString(SExitWizard), windowTitle(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Question) == QMessageBox::Yes) {
        FWaitingFor = nullptr;
        QWizard::reject();
    }
}

QImage TFormWelcomeScreenWizard::EmptyDisplay() const
{
    // The 32-bit format matters: PreviewImage writes the ink into the rows as QRgb values.
    QImage image(Layout.Width, Layout.Height, QImage::Format_RGB32);
    image.fill(QColor(196, 202, 188));
    return image;
}

// Serves as the picture for a gauge without an import and as the starting content of Screen. Its
// size follows the layout, so SetDefaultImage can read every display pixel from it.
QImage TFormWelcomeScreenWizard::StandardStartupPicture() const
{
    // The maker's name in a frame, black on white, drawn without smoothing
    // so that every pixel is black or white.
    QImage image(Layout.Width, Layout.Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the given width, so at width 128 it runs from
    // column 2 to 125 and leaves two free columns on each side.
    p.drawRect(2, 2, Layout.Width - 5, Layout.Height - 5);
    const int band = Layout.Height / 4;
    // A solid block to the left of the name, a quarter of the display high: at height 64 it is 16
    // rows, from row 16 to 31.
    p.fillRect(QRect(8, Layout.Height / 2 - band / 2 - 8, 8, band), Qt::black);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(Layout.Height >= 128 ? 22 : 18);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.drawText(QRect(18, 0, Layout.Width - 20, Layout.Height - 10), Qt::AlignCenter, QStringLiteral("VOSTREL"));
    QFont small = f;
    small.setPixelSize(9);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(0, Layout.Height - 18, Layout.Width, 12), Qt::AlignCenter, QStringLiteral("coating thickness"));
    // Painting must be finished before the rows are changed directly.
    p.end();
    // Whatever the font engine did, only black and white remain.
    for (int y = 0; y < image.height(); ++y) {
        // Splits at the middle grey: 127 becomes black and 128 white. SetDefaultImage treats only
        // pure black as on, so a grey left by text drawing would otherwise be lost.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qGray(row[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    return image;
}

// Draws the gauge in its own coordinates. Subtracting BackgroundAt from DisplayAt gives the
// display's place inside it: with BackgroundAt 10, 5 the bezel surrounds 19, 28, and once the
// picture is drawn at 10, 5 in the preview, that point falls on 29, 33, where PreviewImage puts
// the display.
QImage TFormWelcomeScreenWizard::GaugePicture() const
{
    const QSize size = Layout.BackgroundSize;
    // The alpha channel keeps the area outside the rounded corners clear over the preview's white.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gauge's face, its bezel around the display and a row of keys.
    const QPoint display = DisplayAt - Layout.BackgroundAt;
    QLinearGradient face(0, 0, 0, size.height());
    face.setColorAt(0, QColor(78, 86, 98));
    face.setColorAt(1, QColor(44, 50, 60));
    p.setPen(QPen(QColor(30, 30, 34), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 22, 26));
    p.drawRoundedRect(QRectF(display.x() - 6, display.y() - 6, Layout.Width + 12, Layout.Height + 12), 4, 4);
    const int keysTop = display.y() + Layout.Height + 10;
    // Keys are drawn only if they fit wholly below the display: with display.y() 28 and height 64
    // they start at 102, so the picture must be more than 110 high.
    if (keysTop + 8 < size.height()) {
        p.setBrush(QColor(190, 60, 40));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(display.x() + 14 + i * 44, keysTop, 14, 8));
    }
    return image;
}

void TFormWelcomeScreenWizard::PaintPreview(QPainter &painter)
{
    painter.drawImage(0, 0, PreviewImage());
}

// Layers the preview from back to front: gauge, caption, then the display with the current Screen
// pixels. It is drawn anew on each paint, so after Screen changes an update() of the paint box is
// enough.
QImage TFormWelcomeScreenWizard::PreviewImage() const
{
    QImage image(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawImage(Layout.BackgroundAt, GaugePicture());
    QFont f = font();
    f.setPointSize(8);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 130, PreviewWidth, PreviewHeight - 130), Qt::AlignHCenter | Qt::AlignTop,
               LoadResString(SWelcomeScreen));
    QImage display = EmptyDisplay();
    const QRgb ink = InkColour.rgb();
    // Bounded by both sizes, so a Screen that differs from the layout can't write outside the
    // display image.
    for (int y = 0; y < Screen.Height() && y < display.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(display.scanLine(y));
        for (int x = 0; x < Screen.Width() && x < display.width(); ++x)
            if (Screen.PixelOn(x, y))
                row[x] = ink;
    }
    p.drawImage(DisplayAt, display);
    return image;
}
