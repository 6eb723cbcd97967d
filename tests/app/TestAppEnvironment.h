#pragma once
// A private home for one test of the application: shell folders, both
// registry scopes and the system data folder under one temporary folder,
// the installed templates copied in, and a prompt service whose answers the
// test scripts.
#include "app/shell/UnitPrompts.h"
#include "tests/common/TestEnvGuard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

// Runs the event loop until `done` holds; false after `ms`.
inline bool ProcessEventsUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class TScriptedPrompts : public IPromptService
{
public:
    QStringList Messages;  // texts of message boxes, in order
    QStringList Dialogs;   // object names of modal windows shown
    std::deque<QMessageBox::StandardButton> Answers; // next answers; Cancel when empty
    QString Folder;        // the folder a folder dialog returns
    std::deque<int> ModalResults;              // next results of modal windows; Accepted when empty
    std::function<void(QDialog &)> OnShowModal; // plays the user's part in a modal window

    QMessageBox::StandardButton Message(QWidget *, const QString &text, const QString &,
                                        QMessageBox::StandardButtons, TPromptKind) override
    {
        Messages << text;
        if (Answers.empty())
            return QMessageBox::Cancel;
        const auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QString SelectFolder(QWidget *, const QString &, const QString &) override { return Folder; }
    QStringList Files;       // the files an open dialog returns
    QString SaveFile;        // what a save dialog returns
    QStringList FileDialogs; // "title|start" of every file dialog, in order
    QString OpenFileName(QWidget *, const QString &title, const QString &start, const QString &) override
    {
        FileDialogs << title + u'|' + start;
        return Files.isEmpty() ? QString() : Files.first();
    }
    QStringList OpenFileNames(QWidget *, const QString &title, const QString &start, const QString &) override
    {
        FileDialogs << title + u'|' + start;
        return Files;
    }
    QString SaveFileName(QWidget *, const QString &title, const QString &start, const QString &,
                         const QString &) override
    {
        FileDialogs << title + u'|' + start;
        return SaveFile;
    }
    int ShowModal(QDialog &dialog) override
    {
        Dialogs << dialog.objectName();
        if (OnShowModal)
            OnShowModal(dialog);
        if (ModalResults.empty())
            return QDialog::Accepted;
        const int result = ModalResults.front();
        ModalResults.pop_front();
        return result;
    }
};

class TAppEnvironment
{
public:
    explicit TAppEnvironment(bool withTemplates = true)
        : FShell("TESSALY_SHELL_FOLDERS_DIR", (FDir.path() + QStringLiteral("/shell")).toLocal8Bit()),
          FUser("TESSALY_REGISTRY_USER_DIR", (FDir.path() + QStringLiteral("/user")).toLocal8Bit()),
          FMachine("TESSALY_REGISTRY_MACHINE_DIR", (FDir.path() + QStringLiteral("/machine")).toLocal8Bit())
    {
        Prompts = std::make_shared<TScriptedPrompts>();
        FPrevious = SetPromptService(Prompts);
        if (withTemplates)
            CopyFolder(QStringLiteral(TESSALY_TEMPLATES), TemplateFolder());
    }
    ~TAppEnvironment() { SetPromptService(FPrevious); }

    QString Path(const QString &name) const { return FDir.path() + u'/' + name; }
    QString Documents() const { return Path(QStringLiteral("shell/Personal")); }
    QString DefaultRoot() const { return Documents() + QStringLiteral("/My Coating Data/"); }
    QString TemplateFolder() const { return Path(QStringLiteral("shell/CommonAppData/Tessaly/Template")); }
    // The language files the build ships, installed as the program finds them.
    QString InstalledLanguageFolder() const { return Path(QStringLiteral("shell/CommonAppData/Tessaly/Languages")); }
    void InstallLanguages() const { CopyFolder(QStringLiteral(TESSALY_LANGUAGES), InstalledLanguageFolder()); }
    // The user's language folder (the localizer's).
    QString LanguageFolder() const { return Path(QStringLiteral("shell/LocalAppData/Tessaly/Languages")); }

    static void CopyFolder(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QFileInfo &info : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (info.isDir())
                CopyFolder(info.filePath(), to + u'/' + info.fileName());
            else
                QFile::copy(info.filePath(), to + u'/' + info.fileName());
        }
    }

    std::shared_ptr<TScriptedPrompts> Prompts;

private:
    QTemporaryDir FDir;
    TEnvGuard FShell;
    TEnvGuard FUser;
    TEnvGuard FMachine;
    std::shared_ptr<IPromptService> FPrevious;
};
