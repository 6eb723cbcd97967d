#pragma once
// Every question, message and file dialog of Panelwright goes through one
// service, so tests script the answers. Panelwright's own small copy of the
// main program's prompt service (it links nothing of Tessaly).
#include <QMessageBox>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace Panelwright {

enum class TPromptKind { Information, Warning, Error, Question };

class IPromptService
{
public:
    virtual ~IPromptService() = default;
    // The button chosen (QMessageBox::Cancel when the box is closed otherwise).
    virtual QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                                QMessageBox::StandardButtons buttons, TPromptKind kind) = 0;
    // A file to open; empty when cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &filter) = 0;
    // A file to write; defaultExt (without the dot) is added to a name typed
    // without one. Empty when cancelled.
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &defaultExt) = 0;
    // Shows a dialog modally; returns its result.
    virtual int ShowModal(QDialog &dialog) = 0;
};

// The service in force (the desktop's dialogs unless a test set another).
IPromptService &Prompts();
// Installs a service and returns the previous one; null restores the desktop's.
std::shared_ptr<IPromptService> SetPromptService(std::shared_ptr<IPromptService> service);

} // namespace Panelwright
