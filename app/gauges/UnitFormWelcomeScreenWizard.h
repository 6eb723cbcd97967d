#pragma once
// "Welcome Screen Wizard": makes the monochrome start-up ("welcome") screen
// of a gauge and hands it to the gauge's download thread. The user imports
// a picture (bitmap, JPEG or metafile), which is scaled to the screen
// (keeping its aspect ratio or stretched), dithered to black and white and
// shown on a picture of the gauge; or chooses "No welcome screen", which
// clears the gauge's own. Design starts the start-up image editor
// (Panelwright). The transfer waits for the user to accept the agreement.
//
// The 128 x 64 and 128 x 128 wizards (UnitFormWelcomeScreenWizard64/128)
// are this one class with their own layout values. Pages: welcome, welcome
// type, import, scaling, agreement, transfer, completed; import and scaling
// are skipped with "No welcome screen".
//
//   wizard.GaugeThread = [&] { return panel.Thread(); };
//   Prompts().ShowModal(wizard);
#include "comms/threadbase/UnitScreenAspen.h"

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <QWizard>
#include <QWizardPage>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNotebookDB;
class TRichEditWithLinks;
class TThreadGaugeComms;
class TVostGraphic;

// A page whose Next state and Next check come from its wizard.
class TWelcomeWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    using QWizardPage::QWizardPage;
    std::function<bool()> Complete;
    std::function<bool()> Validate;
    bool isComplete() const override { return Complete ? Complete() : true; }
    bool validatePage() override { return Validate ? Validate() : true; }
    void Changed() { Q_EMIT completeChanged(); }
};

// The preview of the side panel: paints what the wizard draws.
class TWelcomePaintBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TFormWelcomeScreenWizard : public QWizard
{
    Q_OBJECT
public:
    // What differs between the two wizards.
    struct TLayout
    {
        int Width = 128;            // the screen, W x H
        int Height = 64;
        QSize BackgroundSize;       // the gauge picture behind the preview
        QPoint BackgroundAt;        // where it is drawn
        bool RatioHint = false;     // the 2:1 hint on the import page
    };

    enum TPage {
        PageWelcome,
        PageWelcomeType,
        PageImport,
        PageAspect,
        PageTransferAsk,
        PageTransfering,
        PageCreated,
        PageCount
    };

    TFormWelcomeScreenWizard(const TLayout &layout, QWidget *parent = nullptr);
    ~TFormWelcomeScreenWizard() override;

    const TLayout Layout;
    // The welcome image: an "on" pixel is ink.
    TScreenAspen Screen;
    // The imported picture.
    std::unique_ptr<TVostGraphic> Picture;
    // The download thread of the current gauge panel when the transfer page
    // is shown; null (or no function): nothing is sent.
    std::function<TThreadGaugeComms *()> GaugeThread;
    // Where the editor is looked for; empty: the running program's folder.
    QString ProgramFolder;

    std::array<TWelcomeWizardPage *, PageCount> Pages{};
    std::array<bool, PageCount> PageEnabled{};

    QRadioButton *RadioButtonWelcomeImport;
    QRadioButton *RadioButtonWelcomeDisabled;
    QPushButton *ButtonDesign;
    QLineEdit *EditFilenameImport;
    QPushButton *ButtonBrowseImport;
    QLabel *LabelRatio = nullptr;
    QLabel *ImageRatio = nullptr;
    QRadioButton *RadioButtonMaintainAspectRatio;
    QRadioButton *RadioButtonStretchGraphic;
    TRichEditWithLinks *RichEditAgreement;
    QRadioButton *RadioButtonNoTransfer;
    QRadioButton *RadioButtonYesTransfer;
    TNotebookDB *NotebookSide;
    QLabel *ImageWelcome;
    TWelcomePaintBox *PaintBoxScreens;

    int nextId() const override;

    // Settings to the controls, "Not Accept", the default image, first page.
    void FormShow();
    // The gauge's standard start-up picture as the screen.
    void SetDefaultImage();
    // The imported picture scaled, dithered and made the screen; then the
    // preview and the settings.
    void BuildScreen();
    // Loads the named file into the picture; false (with the message shown)
    // when it cannot be read.
    bool LoadPicture();
    void StoreSettings();
    void Browse();
    void Design();
    // Hands the screen to the gauge's download thread (state 8); with no
    // thread to hand it to, says so and closes.
    void Transfer();
    // The download thread wrote the screen: on to the last page.
    void ScreenWritten();
    // Closes without asking (the gauge panel is about to show an error).
    void CloseWizard();
    // A gauge's connection ended: when it was the thread the transfer waits
    // for, the wait ends with a message and the wizard closes.
    void ConnectionEnded();
    // A transfer was handed to a thread and its screen is not yet written.
    bool TransferPending() const { return FWaitingFor != nullptr; }

    // Cancel asks "Exit Wizard?".
    void reject() override;

    // The rectangle the picture is drawn into: the whole screen when
    // stretched; else as large as fits with the picture's ratio, centred.
    static QRect ScaledRect(QSize picture, int width, int height, bool keepAspect);
    // The pictures of the wizard (drawn, not stored): the empty grey display
    // and the standard start-up picture (W x H), the gauge behind the preview.
    QImage EmptyDisplay() const;
    QImage StandardStartupPicture() const;
    QImage GaugePicture() const;
    // The preview as the paint box shows it.
    QImage PreviewImage() const;
    // The command line that starts the editor, and its working folder.
    QString DesignFolder() const;
    QString DesignProgram() const;
    QStringList DesignArguments() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PageEntered(int id);
    void PageLeft(int id, int to);
    void Changed();
    void PaintPreview(QPainter &painter);
    void TransferLost();
    bool FLoading = false;
    int FPage = -1;
    // The thread the transfer was handed to; compared, never used.
    const void *FWaitingFor = nullptr;
};
