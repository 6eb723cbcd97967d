/*
 * Builds a fixed-width dialog that asks for one masked PIN. The caller sets the heading text and
 * GaugeTypeID before showing it, because showEvent runs FormShow, which chooses the pictures from
 * GaugeTypeID and empties the edit. OK and Cancel just end the dialog, so the typed text stays in
 * the edit until ClearPinCode or the next showing.
 */
#include "app/gauges/UnitFormAuthOptions.h"

#include "app/shell/UnitAppTexts.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitGaugePictures.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace FormAuthOptionsRegistry {
// Not an owning pointer. A second dialog made while the first lives leaves it alone, and once the
// first is destroyed it stays null until another dialog is constructed.
TFormAuthOptions *Instance = nullptr;
}

TFormAuthOptions *FormAuthOptions()
{
    return FormAuthOptionsRegistry::Instance;
}

TFormAuthOptions::TFormAuthOptions(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (!FormAuthOptionsRegistry::Instance)
        FormAuthOptionsRegistry::Instance = this;
    setObjectName(QStringLiteral("FormAuthOptions"));
    setWindowTitle(LoadResString(SAuthOptionsTitle));
    LabelGaugeID = new QLabel(this);
    LabelGaugeID->setObjectName(QStringLiteral("LabelGaugeID"));
    LabelGaugeID->setAlignment(Qt::AlignCenter);
    QFont heading = LabelGaugeID->font();
    heading.setBold(true);
    LabelGaugeID->setFont(heading);
    auto *picturePanel = new QFrame(this);
    picturePanel->setFrameShape(QFrame::StyledPanel);
    picturePanel->setFrameShadow(QFrame::Sunken);
    // QLabel derives from QFrame, so the selector turns the picture label inside the panel white
    // too.
    picturePanel->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto *pictureLayout = new QVBoxLayout(picturePanel);
    ImageAboutGauge = new QLabel(picturePanel);
    ImageAboutGauge->setObjectName(QStringLiteral("ImageAboutGauge"));
    ImageAboutGauge->setAlignment(Qt::AlignCenter);
    ImageAboutGauge->setFixedHeight(150);
    pictureLayout->addWidget(ImageAboutGauge);
    ImagePath = new QLabel(this);
    ImagePath->setObjectName(QStringLiteral("ImagePath"));
    ImagePath->setAlignment(Qt::AlignCenter);
    auto *pinLabel = new QLabel(LoadResString(SEnterPinCode), this);
    EditPinCode = new QLineEdit(this);
    EditPinCode->setObjectName(QStringLiteral("EditPinCode"));
    EditPinCode->setMaxLength(16);
    EditPinCode->setEchoMode(QLineEdit::Password);
    pinLabel->setBuddy(EditPinCode);
    ButtonOK = new QPushButton(LoadResString(SOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelGaugeID);
    layout->addWidget(picturePanel);
    layout->addWidget(ImagePath);
    auto *pin = new QHBoxLayout;
    pin->addWidget(pinLabel);
    pin->addWidget(EditPinCode, 1);
    layout->addLayout(pin);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    setFixedWidth(300);
    ApplyUIFont(this);
}

QString TFormAuthOptions::PinCode() const
{
    return EditPinCode->text();
}

void TFormAuthOptions::ClearPinCode()
{
    EditPinCode->clear();
}

void TFormAuthOptions::FormShow()
{
    // The match is exact and case-sensitive. "VOSTREL_HOLLY" leaves mk4 false, takes
    // SPictureAuthRowan and shows ImagePath; an empty or unlisted id falls through to
    // SPictureAuthOther.
    const bool mk4 = GaugeTypeID == QLatin1String("VOSTREL_ASPEN_MK4");
    const TResStringRec &picture = mk4 ? SPictureAuthAspenMk4
                                   : GaugeTypeID == QLatin1String("VOSTREL_HOLLY") ? SPictureAuthRowan
                                                                                   : SPictureAuthOther;
    const QPixmap gauge = GaugeBitmap(LoadResString(picture));
    // Fits the picture inside the label without distortion: in a label 260 wide and 150 high, a
    // 600x300 picture becomes 260x130.
    ImageAboutGauge->setPixmap(gauge.scaled(ImageAboutGauge->width(), ImageAboutGauge->height(), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation));
    ImagePath->setVisible(!mk4);
    ImagePath->setPixmap(mk4 ? QPixmap() : GaugeBitmap(LoadResString(SPicturePinPath)));
    EditPinCode->clear();
    EditPinCode->setFocus();
}

void TFormAuthOptions::showEvent(QShowEvent *event)
{
    // FormShow must come before adjustSize, because showing or hiding ImagePath changes the height
    // the layout needs, and the centring below uses the final size.
    FormShow();
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

TFormAuthOptions::~TFormAuthOptions()
{
    // Only the registered dialog clears the pointer, so destroying a later one keeps the first
    // reachable.
    if (FormAuthOptionsRegistry::Instance == this)
        FormAuthOptionsRegistry::Instance = nullptr;
}
