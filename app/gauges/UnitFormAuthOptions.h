#pragma once
// "Authentication Options": asks the Bluetooth pairing PIN of a gauge the
// add-gauge wizard adds. The PIN is typed masked; the caller reads it with
// PinCode() after OK and clears it with ClearPinCode() once it has it.
//
//   auth.LabelGaugeID->setText(description);
//   auth.GaugeTypeID = typeId;
//   if (Prompts().ShowModal(auth) == QDialog::Accepted) { pin = auth.PinCode(); auth.ClearPinCode(); }
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormAuthOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAuthOptions(QWidget *parent = nullptr);
    ~TFormAuthOptions() override;

    QString GaugeTypeID;
    QLabel *LabelGaugeID;
    QLabel *ImageAboutGauge;
    QLabel *ImagePath;
    QLineEdit *EditPinCode; // at most 16 characters, masked
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    QString PinCode() const;
    void ClearPinCode();
    // The pictures of the gauge type; the PIN emptied and focused.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's one instance (the first one made), or null.
TFormAuthOptions *FormAuthOptions();
