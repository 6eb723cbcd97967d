#pragma once
// Every question, message box, folder or file dialog and modal window of the
// program goes through one service, so tests can script the answers and run
// the windows without anyone at the keyboard.
//
//   Prompts().Message(this, text, caption, QMessageBox::Ok, TPromptKind::Error);
//
// Tests install their own service with SetPromptService and restore the
// previous one afterwards. Errors and warnings are logged on the app channel
// with the window and caption they are shown with, whichever service is in
// force.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QWidget;

enum class TPromptKind { Information, Warning, Error, Question };

class IPromptService
{
public:
    virtual ~IPromptService() = default;
    // A message box with standard buttons; returns the button chosen
    // (QMessageBox::Cancel when the box is closed otherwise).
    virtual QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                                QMessageBox::StandardButtons buttons, TPromptKind kind) = 0;
    // A folder chosen by the user, starting at `start`; empty when cancelled.
    virtual QString SelectFolder(QWidget *parent, const QString &title, const QString &start) = 0;
    // A file to open; empty when cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &start,
                                 const QString &filter) = 0;
    // Files to open (several may be chosen); empty when cancelled.
    virtual QStringList OpenFileNames(QWidget *parent, const QString &title, const QString &start,
                                      const QString &filter)
    {
        const QString one = OpenFileName(parent, title, start, filter);
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
    // A file to write, starting at `start`; `defaultExt` (without the dot)
    // is added to a name typed without extension. The caller asks before
    // replacing a file. Empty when cancelled.
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                                 const QString &defaultExt)
    {
        (void)parent;
        (void)title;
        (void)start;
        (void)filter;
        (void)defaultExt;
        return {};
    }
    // Shows a dialog modally; returns its result.
    virtual int ShowModal(QDialog &dialog) = 0;
};

// The service in force (the desktop's dialogs unless a test set another).
IPromptService &Prompts();
// Installs a service and returns the previous one; null restores the desktop's.
std::shared_ptr<IPromptService> SetPromptService(std::shared_ptr<IPromptService> service);

// Lets the folder copies and moves ask through the service (Yes, No, Cancel,
// Yes to All). Run once at start-up.
void InstallTreeConfirmation();
