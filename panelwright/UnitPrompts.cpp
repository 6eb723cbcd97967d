/*
 * Holds the one prompt service in force and supplies the default that shows Qt's own dialogs.
 * Prompts hands out whatever Current holds, and SetPromptService swaps it and returns the old one
 * for the caller to put back later.
 */
#include "panelwright/UnitPrompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace Panelwright {

namespace PromptsImpl {

class TDesktopPrompts : public IPromptService
{
public:
    QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons, TPromptKind kind) override
    {
        const QMessageBox::Icon icon = kind == TPromptKind::Error     ? QMessageBox::Critical
                                       : kind == TPromptKind::Warning ? QMessageBox::Warning
                                       : kind == TPromptKind::Question ? QMessageBox::Question
                                                                       : QMessageBox::Information;
        QMessageBox box(icon, caption, text, buttons, parent);
        const int result = box.exec();
        // A result of 0 stands for no button at all; it becomes Cancel so that callers have a real
        // button to test.
        return result == 0 ? QMessageBox::Cancel : QMessageBox::StandardButton(result);
    }
    QString OpenFileName(QWidget *parent, const QString &title, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    }
    QString SaveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &defaultExt) override
    {
        // Built as an object, since the static getSaveFileName takes no default suffix; with "bmp"
        // the name "page" becomes "page.bmp".
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultExt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
    int ShowModal(QDialog &dialog) override { return dialog.exec(); }
};

// Returns a reference so that SetPromptService can replace the pointer itself; the default is made
// on the first call.
std::shared_ptr<IPromptService> &Current()
{
    static std::shared_ptr<IPromptService> current = std::make_shared<TDesktopPrompts>();
    return current;
}

} // namespace PromptsImpl

IPromptService &Prompts()
{
    // Fetch this anew for each use: the reference dangles once the service is replaced and its
    // last owner lets go.
    return *PromptsImpl::Current();
}

std::shared_ptr<IPromptService> SetPromptService(std::shared_ptr<IPromptService> service)
{
    std::shared_ptr<IPromptService> previous = PromptsImpl::Current();
    PromptsImpl::Current() = service ? std::move(service) : std::make_shared<PromptsImpl::TDesktopPrompts>();
    return previous;
}

} // namespace Panelwright
