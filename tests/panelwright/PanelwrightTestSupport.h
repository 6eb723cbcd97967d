/*
 * Lets tests drive the program without a user: questions and dialogs are answered from queues, and
 * mouse input is delivered as Qt events. A test creates a TPromptGuard, fills the queues through
 * its arrow operator, and then triggers the action that will ask. Each prompt takes the front
 * entry of its queue, and an empty queue gives the answer of a user who cancels. The queues have
 * to be filled before the action runs, because prompts and mouse events are both handled before
 * the call returns.
 */
#pragma once
// Shared by Panelwright's tests: scripted answers for its prompt seam and
// mouse events sent straight to a widget.
#include "panelwright/UnitPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace PanelwrightTestSupport {

class TScriptedPrompts : public Panelwright::IPromptService
{
public:
    struct TAsked
    {
        QString Text;
        QMessageBox::StandardButtons Buttons;
        Panelwright::TPromptKind Kind;
    };
    // Only message questions are recorded here, in the order asked; file dialogs are merely
    // counted below.
    std::vector<TAsked> Asked;
    std::deque<QMessageBox::StandardButton> Answers; // Cancel when none is left
    std::deque<QString> OpenNames;
    std::deque<QString> SaveNames;
    // Runs on the dialog instead of showing it; its result is returned.
    std::deque<std::function<int(QDialog &)>> Modals;
    int OpenDialogs = 0;
    int SaveDialogs = 0;

    QMessageBox::StandardButton Message(QWidget *, const QString &text, const QString &,
                                        QMessageBox::StandardButtons buttons, Panelwright::TPromptKind kind) override
    {
        Asked.push_back({text, buttons, kind});
        return Pop(Answers, QMessageBox::Cancel);
    }
    QString OpenFileName(QWidget *, const QString &, const QString &) override
    {
        ++OpenDialogs;
        return Pop(OpenNames, QString());
    }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        ++SaveDialogs;
        return Pop(SaveNames, QString());
    }
    int ShowModal(QDialog &dialog) override
    {
        // An empty queue yields an empty function, which must not be called, so the dialog counts
        // as rejected.
        auto run = Pop(Modals, std::function<int(QDialog &)>());
        return run ? run(dialog) : int(QDialog::Rejected);
    }

private:
    // Takes the front entry out of the queue, so one scripted answer serves one prompt.
    template <typename T>
    static T Pop(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T v = std::move(queue.front());
        queue.pop_front();
        return v;
    }
};

// Installs a scripted service for the life of the guard.
struct TPromptGuard
{
    // Must be declared before Previous, whose initializer installs this object. The destructor
    // hands the earlier service back.
    std::shared_ptr<TScriptedPrompts> Prompts = std::make_shared<TScriptedPrompts>();
    std::shared_ptr<Panelwright::IPromptService> Previous = Panelwright::SetPromptService(Prompts);
    ~TPromptGuard() { Panelwright::SetPromptService(Previous); }
    TScriptedPrompts *operator->() { return Prompts.get(); }
};

// The point is in the widget's own coordinates. sendEvent handles the event before it returns, so
// the event can live on the stack and the caller can check the result at once.
inline void SendMouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, p, b, b);
}
inline void Move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move has no changed button, only held ones. Pass Qt::NoButton as held for plain hovering;
    // the default is a drag.
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void Release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // The held set is empty because the released button no longer counts as down.
    SendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

} // namespace PanelwrightTestSupport
