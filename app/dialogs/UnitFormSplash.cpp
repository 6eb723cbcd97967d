/*
 * Builds the black panel that the splash and the About box share, and the splash window around it.
 * Building and filling are separate steps: BuildAboutPanel makes the labels once, and
 * ShowAboutParts adds the picture, the version and the link colours. The splash keeps the label
 * pointers as members, so that each showing can hand them back to be filled.
 */
#include "app/dialogs/UnitFormSplash.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitVersionText.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/mUrlLabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

TAboutParts BuildAboutPanel(QWidget *panel, int width, int height)
{
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    TAboutParts parts{};
    // Made first, so the later labels, its siblings, are drawn over the picture.
    parts.Image = new QLabel(panel);
    parts.Image->setGeometry(0, 0, width, height);
    parts.Title = new QLabel(QStringLiteral("Tessaly"), panel);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(29);
    title.setBold(true);
    parts.Title->setFont(title);
    parts.Title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With width 429 the title runs from x = 169 to 413, which leaves 16 pixels at the right.
    parts.Title->setGeometry(width - 260, 16, 244, 40);
    parts.Version = new QLabel(panel);
    QFont bold = parts.Version->font();
    bold.setBold(true);
    parts.Version->setFont(bold);
    parts.Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts.Version->setGeometry(width - 260, 58, 244, 20);
    parts.Website = new TmUrlLabel(panel);
    parts.Website->setText(LoadResString(SMakerWebsite));
    parts.Website->SetURL(QStringLiteral("https://") + LoadResString(SMakerWebsite));
    parts.Website->setGeometry(16, height - 48, width - 32, 18);
    parts.Rights = new QLabel(LoadResString(SMakerRights), panel);
    parts.Rights->setGeometry(16, height - 26, width - 32, 18);
    parts.CustomerLogo = new QLabel(panel);
    parts.CustomerLogo->hide();
    // The link is left out here; ShowAboutParts gives it its own grey.
    for (QLabel *label : {parts.Title, parts.Version, parts.Rights}) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(lp);
    }
    return parts;
}

void ShowAboutParts(const TAboutParts &parts, int width, int height)
{
    parts.Image->setPixmap(QPixmap::fromImage(AboutScreenPicture(width, height)));
    parts.Version->setText(ProgramVersionText());
    parts.Website->SetActiveColor(clSilver);
    QPalette lp = parts.Website->palette();
    lp.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    parts.Website->setPalette(lp);
}

TFormSplash::TFormSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(429, 245);
    auto *panel = new QWidget(this);
    panel->setGeometry(0, 0, 429, 245);
    const TAboutParts parts = BuildAboutPanel(panel, 429, 245);
    ImageVostrel = parts.Image;
    LabelTitle = parts.Title;
    LabelVersionValue = parts.Version;
    LabelVostrelWebsite = parts.Website;
    LabelRights = parts.Rights;
    ImageBrantel = parts.CustomerLogo;
    ApplyUIFont(this);
    // rect().center() is (214, 122), so a screen centre of (959, 519) puts the window's corner at
    // (745, 397).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormSplash::showEvent(QShowEvent *event)
{
    // The braces fill TAboutParts by position, so this order must follow the struct's fields.
    ShowAboutParts({ImageVostrel, LabelTitle, LabelVersionValue, LabelVostrelWebsite, LabelRights, ImageBrantel},
                   429, 245);
    QWidget::showEvent(event);
}
