#pragma once
// A small thread message queue with hidden windows, for libraries that
// report progress by posting messages to a window: each thread may have one
// queue; a window belongs to the queue of the thread that made it, and its
// procedure runs on that thread when the thread dispatches the message.
// Thread messages (no window) go to a queue directly. Like its model, a
// queue holds at most MessageQueueLimit posted messages.
//
//   auto queue = TMessageQueue::ForCurrentThread();
//   TWindowHandle w = CreateMessageWindow(QStringLiteral("TWorker"));
//   SetWindowProcedure(w, [&](TWindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) { ...; return 0; });
//   TMessage m;
//   while (queue->GetMessage(m))   // false at the quit message
//       if (m.Window) DispatchMessage(m); else HandleRequest(m);
//   DestroyMessageWindow(w);
#include "platform/UnitWindowHandle.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr std::uint32_t MessageQuit = 0x0012;
inline constexpr std::size_t MessageQueueLimit = 10000;
// Hidden windows alive at once, across the process.
inline constexpr std::size_t MessageWindowLimit = 256;

struct TMessage
{
    TWindowHandle Window = nullptr; // null: a thread message
    std::uint32_t Message = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

using TWindowProcedure = std::function<std::intptr_t(TWindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t)>;

class TMessageQueue
{
public:
    // The calling thread's queue, made on first use; it closes when the
    // thread ends (posts then fail).
    static std::shared_ptr<TMessageQueue> ForCurrentThread();

    // A thread message; false when the queue is closed or full.
    bool PostThreadMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    bool PostQuitMessage(int exitCode = 0);
    // Waits for the next message; false when it is the quit message.
    bool GetMessage(TMessage &message);
    // The next message without waiting; remove takes it off the queue.
    bool PeekMessage(TMessage &message, bool remove);
    // Waits up to timeoutMs for a message; true when one is waiting.
    bool WaitMessage(int timeoutMs);
    std::size_t Count() const;

    // Used by the window table and the thread's end.
    bool Post(const TMessage &message);
    void CloseQueue();

private:
    mutable std::mutex FLock;
    std::condition_variable FArrived;
    std::deque<TMessage> FMessages;
    bool FClosed = false;
};

// A hidden window on the calling thread's queue with the default procedure
// (which ignores every message); nullptr when the window table is full.
TWindowHandle CreateMessageWindow(const QString &className);
// Sets back the default procedure first, then frees the window; messages
// already queued for it are then dropped when dispatched.
void DestroyMessageWindow(TWindowHandle window);
// Replaces the window's procedure (an empty one sets back the default).
void SetWindowProcedure(TWindowHandle window, TWindowProcedure procedure);
QString WindowClassName(TWindowHandle window);
bool IsMessageWindow(TWindowHandle window);
// Queues a message for the window's thread; false when the window is gone
// or its queue is closed or full.
bool PostMessageTo(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Runs the window's procedure for the message on the calling thread; 0 for
// a thread message or a window that is gone.
std::intptr_t DispatchMessage(const TMessage &message);
