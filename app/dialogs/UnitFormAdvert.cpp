/*
 * Lays out a fixed-size window by hand: a full-size picture, four text lines over it and two link
 * labels. Both links share one click handler, which closes the window, and the website link gets
 * its address from its own text at each showing.
 */
#include "app/dialogs/UnitFormAdvert.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitVersionText.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/mUrlLabel.h"

#include <QLabel>
#include <QPixmap>

TFormAdvert::TFormAdvert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAdvert"));
    setWindowTitle(LoadResString(SMakerName));
    setFixedSize(540, 352);
    // Created first, so that the labels made after it are stacked above the picture.
    ImageAdvert = new QLabel(this);
    ImageAdvert->setGeometry(0, 0, 540, 352);
    ImageAdvert->setPixmap(QPixmap::fromImage(AboutScreenPicture(540, 352)));
    int y = 40;
    for (const TResStringRec *text : {&SMakerProducts1, &SMakerProducts2, &SMakerProducts3, &SMakerProducts4}) {
        auto *label = new QLabel(LoadResString(*text), this);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
        label->setPalette(p);
        label->setGeometry(24, y, 300, 22);
        // The four lines start at 40, 68, 96 and 124, so the last ends at 146, well above the link
        // at 220.
        y += 28;
    }
    LabelVostrelWebsite = new TmUrlLabel(this);
    LabelVostrelWebsite->setText(LoadResString(SMakerWebsite));
    QFont large = LabelVostrelWebsite->font();
    large.setPointSize(16);
    LabelVostrelWebsite->setFont(large);
    LabelVostrelWebsite->setGeometry(24, 220, 492, 32);
    mUrlLabelDownloads = new TmUrlLabel(this);
    mUrlLabelDownloads->setText(LoadResString(SMakerDownloads));
    mUrlLabelDownloads->SetURL(QStringLiteral("https://") + LoadResString(SMakerWebsite) + QStringLiteral("/downloads"));
    mUrlLabelDownloads->setAlignment(Qt::AlignCenter);
    mUrlLabelDownloads->setWordWrap(true);
    mUrlLabelDownloads->setGeometry(24, 280, 492, 40);
    QPalette white = mUrlLabelDownloads->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    mUrlLabelDownloads->setPalette(white);
    LabelVostrelWebsite->OnClick = [this](QObject *) { LabelVostrelWebsiteClick(); };
    mUrlLabelDownloads->OnClick = [this](QObject *) { LabelVostrelWebsiteClick(); };
    ApplyUIFont(this);
}

void TFormAdvert::showEvent(QShowEvent *event)
{
    // Taken from the label's text at each showing, so a text changed after construction is
    // followed.
    LabelVostrelWebsite->SetURL(QStringLiteral("http://") + LabelVostrelWebsite->text());
    QDialog::showEvent(event);
}

void TFormAdvert::LabelVostrelWebsiteClick()
{
    // The label opens its link itself after this.
    close();
}
