/*
 * Keeps one replaceable prompt service and a logging layer in front of it. Callers get the logging
 * layer from Prompts(); it writes errors and warnings to the log and passes each call on to the
 * service held by Current(), which is the desktop one until SetPromptService swaps it. The folder
 * tree's questions take the same way once InstallTreeConfirmation has run, so a swapped service
 * answers them too.
 */
#include "app/shell/UnitPrompts.h"

#include "app/shell/UnitLogApp.h"
#include "controls/misc/BrwsFldr.h"
#include "core/folders/UnitFolderTree.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

namespace PromptsImpl {

class TDesktopPrompts : public IPromptService
{
public:
    QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons, TPromptKind kind) override
    {
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (kind) {
        case TPromptKind::Information: icon = QMessageBox::Information; break;
        case TPromptKind::Warning: icon = QMessageBox::Warning; break;
        case TPromptKind::Error: icon = QMessageBox::Critical; break;
        case TPromptKind::Question: icon = QMessageBox::Question; break;
        }
        // An empty caption becomes the application's name; TLoggedPrompts applies the same rule,
        // so the log names the title that the desktop box shows.
        QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, text, buttons, parent);
        const int result = box.exec();
        // 0 is QMessageBox::NoButton, which callers do not expect as an answer, so it is turned
        // into Cancel.
        return result == 0 ? QMessageBox::Cancel : static_cast<QMessageBox::StandardButton>(result);
    }

    QString SelectFolder(QWidget *parent, const QString &title, const QString &start) override
    {
        TBrowseForFolder browser;
        browser.Title = title;
        browser.Path = start;
        browser.NewDialogStyle = true;
        browser.EditBox = false;
        // Centred on the screen, as the storage-root browser asks.
        browser.OnSetPosition = [](QObject *, int &left, int &top, int width, int height) {
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                // The available geometry leaves out panels and docks and need not start at 0,
                // hence the added left and top. With an area 1920 wide starting at 0 and a dialog
                // 400 wide, left becomes (1920 - 400) / 2 = 760.
                const QRect area = screen->availableGeometry();
                left = area.left() + (area.width() - width) / 2;
                top = area.top() + (area.height() - height) / 2;
            }
        };
        if (!browser.Execute(parent))
            return QString();
        return browser.Path;
    }

    QString OpenFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }

    QStringList OpenFileNames(QWidget *parent, const QString &title, const QString &start,
                              const QString &filter) override
    {
        return QFileDialog::getOpenFileNames(parent, title, start, filter);
    }

    QString SaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                         const QString &defaultExt) override
    {
        // A dialog object is used here because the static getSaveFileName has no parameter for a
        // default suffix.
        QFileDialog dialog(parent, title, start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the command asks its own question
        dialog.setDefaultSuffix(defaultExt);
        if (!start.isEmpty())
            dialog.selectFile(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().front();
    }

    int ShowModal(QDialog &dialog) override { return dialog.exec(); }
};

// Returns a reference to the stored pointer so that SetPromptService can assign through it. The
// desktop service is made on the first call, so there is one even if nothing was ever installed.
std::shared_ptr<IPromptService> &Current()
{
    static std::shared_ptr<IPromptService> service = std::make_shared<TDesktopPrompts>();
    return service;
}

// What every caller reaches: an error or warning is logged with the window
// and caption it is shown with, whichever service then shows it.
class TLoggedPrompts : public IPromptService
{
public:
    QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons, TPromptKind kind) override
    {
        // Questions and plain information are not logged.
        if (kind == TPromptKind::Error || kind == TPromptKind::Warning) {
            const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
            // The class name comes from the parent's meta object, so it is that of the actual
            // window, not of QWidget. Without a parent the "by" part is left out.
            const QString by = parent ? QStringLiteral(" by ") + QLatin1String(parent->metaObject()->className())
                                      : QString();
            if (kind == TPromptKind::Error)
                qCCritical(lcApp).noquote().nospace() << "Error shown" << by << " (" << title << "): " << text;
            else
                qCWarning(lcApp).noquote().nospace() << "Warning shown" << by << " (" << title << "): " << text;
        }
        // The temporary pointer returned by Service() lives until the end of this statement, so
        // the service outlasts the open box even if Current() is replaced meanwhile.
        return Service()->Message(parent, text, caption, buttons, kind);
    }
    QString SelectFolder(QWidget *parent, const QString &title, const QString &start) override
    {
        return Service()->SelectFolder(parent, title, start);
    }
    QString OpenFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter) override
    {
        return Service()->OpenFileName(parent, title, start, filter);
    }
    QStringList OpenFileNames(QWidget *parent, const QString &title, const QString &start,
                              const QString &filter) override
    {
        return Service()->OpenFileNames(parent, title, start, filter);
    }
    QString SaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                         const QString &defaultExt) override
    {
        return Service()->SaveFileName(parent, title, start, filter, defaultExt);
    }
    int ShowModal(QDialog &dialog) override { return Service()->ShowModal(dialog); }

private:
    // Held for the call: a test may swap the service while a box is open.
    static std::shared_ptr<IPromptService> Service() { return Current(); }
};

} // namespace PromptsImpl

IPromptService &Prompts()
{
    // The logging layer has no state and looks up the service at each call, so a reference kept
    // from here stays valid and current across SetPromptService.
    static PromptsImpl::TLoggedPrompts logged;
    return logged;
}

std::shared_ptr<IPromptService> SetPromptService(std::shared_ptr<IPromptService> service)
{
    // Copied before the assignment, which would otherwise drop what may be the last owner of the
    // old service.
    auto previous = PromptsImpl::Current();
    PromptsImpl::Current() = service ? std::move(service) : std::make_shared<PromptsImpl::TDesktopPrompts>();
    return previous;
}

void InstallTreeConfirmation()
{
    // The handler calls Prompts() for each question instead of keeping a service, so one installed
    // later is used as well.
    SetTreeConfirmation([](const TTreeQuestion &question) {
        // The active window may be null; the box then simply has no parent. The empty caption
        // leaves the title to the service.
        const auto answer = Prompts().Message(QApplication::activeWindow(), question.Message, QString(),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel |
                                                  QMessageBox::YesToAll,
                                              TPromptKind::Question);
        switch (answer) {
        case QMessageBox::Yes: return TTreeAnswer::Yes;
        case QMessageBox::No: return TTreeAnswer::No;
        case QMessageBox::YesToAll: return TTreeAnswer::YesToAll;
        // Cancel and any button that was not offered stop the operation, so an unexpected answer
        // never counts as consent.
        default: return TTreeAnswer::Cancel;
        }
    });
}
