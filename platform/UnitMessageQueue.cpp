/*
 * Keeps a message queue per thread and a process-wide table of hidden windows that route posted
 * messages to those queues. A window handle is the address of an entry in Recs; the entry of the
 * same index in Slots says whether it is live, which queue it feeds and which procedure handles
 * it. PostMessageTo finds the queue through the table; the owning thread takes the message with
 * GetMessage and hands it to DispatchMessage, which runs the procedure. TableLock guards the
 * table, each queue has a lock of its own, and neither posting nor a procedure runs under
 * TableLock.
 */
#include "platform/UnitMessageQueue.h"

#include <QElapsedTimer>
#include <array>
#include <functional>

namespace UnitMessageQueueImpl {

struct TWindowSlot
{
    bool Live = false;
    // Weak, so a window left behind does not keep its ended thread's queue alive.
    std::weak_ptr<TMessageQueue> Queue;
    TWindowProcedure Procedure;
    QString ClassName;
};

// The handles handed out are addresses in Recs, which lives for the whole
// run, so a library that posts to a window after it is gone finds it gone
// instead of touching freed memory.
extern "C" int32_t PostToWindow(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

std::mutex TableLock;
std::array<TWindowRec, MessageWindowLimit> Recs = [] {
    std::array<TWindowRec, MessageWindowLimit> recs{};
    for (TWindowRec &r : recs)
        r.PostMessage = &PostToWindow;
    return recs;
}();
std::array<TWindowSlot, MessageWindowLimit> Slots;
// Slots are taken in turn, so a handle is reused as late as possible.
std::size_t NextSlot = 0;

// The slot of a handle; nullptr for one not in the table. Under TableLock.
TWindowSlot *SlotOf(TWindowHandle window)
{
    // The handle is checked as a number before it is used: null and addresses outside Recs fail
    // the range test, and an address inside a record fails the remainder test.
    const auto at = reinterpret_cast<std::uintptr_t>(window);
    const auto first = reinterpret_cast<std::uintptr_t>(Recs.data());
    if (at < first || at >= first + sizeof(Recs) || (at - first) % sizeof(TWindowRec) != 0)
        return nullptr;
    return &Slots[(at - first) / sizeof(TWindowRec)];
}

extern "C" int32_t PostToWindow(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return PostMessageTo(window, message, wParam, lParam) ? 1 : 0;
}

// Closes the thread's queue when the thread ends.
struct TThreadQueueHolder
{
    std::shared_ptr<TMessageQueue> Queue;
    ~TThreadQueueHolder()
    {
        if (Queue)
            Queue->CloseQueue();
    }
};

thread_local TThreadQueueHolder ThreadQueue;

} // namespace UnitMessageQueueImpl

std::shared_ptr<TMessageQueue> TMessageQueue::ForCurrentThread()
{
    auto &holder = UnitMessageQueueImpl::ThreadQueue;
    if (!holder.Queue)
        holder.Queue = std::make_shared<TMessageQueue>();
    return holder.Queue;
}

bool TMessageQueue::Post(const TMessage &message)
{
    {
        // With 10000 messages waiting the next one is refused, while a quit message still goes in
        // as the 10001st; a closed queue refuses even that.
        std::lock_guard<std::mutex> lock(FLock);
        // The quit message always gets through, as its model's does.
        if (FClosed || (FMessages.size() >= MessageQueueLimit && message.Message != MessageQuit))
            return false;
        FMessages.push_back(message);
    }
    FArrived.notify_all();
    return true;
}

bool TMessageQueue::PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return Post(TMessage{nullptr, message, wParam, lParam});
}

bool TMessageQueue::PostQuitMessage(int exitCode)
{
    return PostThreadMessage(MessageQuit, static_cast<std::uintptr_t>(exitCode));
}

bool TMessageQueue::GetMessage(TMessage &message)
{
    std::unique_lock<std::mutex> lock(FLock);
    // The condition is tested before sleeping too, so a message posted before this call is not
    // missed.
    FArrived.wait(lock, [this] { return !FMessages.empty(); });
    message = FMessages.front();
    FMessages.pop_front();
    // The quit message is taken off and copied out like the others, so after false the caller
    // finds the exit code in WParam.
    return message.Message != MessageQuit;
}

bool TMessageQueue::PeekMessage(TMessage &message, bool remove)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FMessages.empty())
        return false;
    message = FMessages.front();
    if (remove)
        FMessages.pop_front();
    return true;
}

bool TMessageQueue::WaitMessage(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(FLock);
    return FArrived.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                             [this] { return !FMessages.empty(); });
}

std::size_t TMessageQueue::Count() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FMessages.size();
}

void TMessageQueue::CloseQueue()
{
    std::lock_guard<std::mutex> lock(FLock);
    // Others may still hold the queue through a shared_ptr, so it is this flag that makes later
    // posts fail.
    FClosed = true;
    FMessages.clear();
}

TWindowHandle CreateMessageWindow(const QString &className)
{
    using namespace UnitMessageQueueImpl;
    auto queue = TMessageQueue::ForCurrentThread();
    std::lock_guard<std::mutex> lock(TableLock);
    for (std::size_t n = 0; n < Slots.size(); ++n) {
        const std::size_t i = (NextSlot + n) % Slots.size();
        if (Slots[i].Live)
            continue;
        Slots[i] = TWindowSlot{true, queue, {}, className};
        // May become 256, one past the end; the remainder above brings the next search back to
        // slot 0.
        NextSlot = i + 1;
        return &Recs[i];
    }
    return nullptr;
}

void DestroyMessageWindow(TWindowHandle window)
{
    using namespace UnitMessageQueueImpl;
    TWindowProcedure old;
    {
        std::lock_guard<std::mutex> lock(TableLock);
        TWindowSlot *slot = SlotOf(window);
        if (!slot || !slot->Live)
            return;
        old = std::move(slot->Procedure); // freed outside the lock
        *slot = TWindowSlot{};
    }
}

void SetWindowProcedure(TWindowHandle window, TWindowProcedure procedure)
{
    using namespace UnitMessageQueueImpl;
    std::lock_guard<std::mutex> lock(TableLock);
    // Swapped, not assigned: the old procedure leaves in the parameter, which is destroyed after
    // the guard, so what it captured is freed without TableLock held.
    if (TWindowSlot *slot = SlotOf(window); slot && slot->Live)
        std::swap(slot->Procedure, procedure);
}

QString WindowClassName(TWindowHandle window)
{
    using namespace UnitMessageQueueImpl;
    std::lock_guard<std::mutex> lock(TableLock);
    const TWindowSlot *slot = SlotOf(window);
    return slot && slot->Live ? slot->ClassName : QString();
}

bool IsMessageWindow(TWindowHandle window)
{
    using namespace UnitMessageQueueImpl;
    std::lock_guard<std::mutex> lock(TableLock);
    const TWindowSlot *slot = SlotOf(window);
    return slot && slot->Live;
}

bool PostMessageTo(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    using namespace UnitMessageQueueImpl;
    std::shared_ptr<TMessageQueue> queue;
    {
        std::lock_guard<std::mutex> lock(TableLock);
        const TWindowSlot *slot = SlotOf(window);
        if (!slot || !slot->Live)
            return false;
        // The shared_ptr keeps the queue alive through the post, even when its thread ends
        // meanwhile.
        queue = slot->Queue.lock();
    }
    return queue && queue->Post(TMessage{window, message, wParam, lParam});
}

std::intptr_t DispatchMessage(const TMessage &message)
{
    using namespace UnitMessageQueueImpl;
    TWindowProcedure procedure;
    {
        std::lock_guard<std::mutex> lock(TableLock);
        const TWindowSlot *slot = SlotOf(message.Window);
        // Only on the window's own thread.
        if (!slot || !slot->Live || !slot->Procedure || slot->Queue.lock() != UnitMessageQueueImpl::ThreadQueue.Queue)
            return 0;
        // A copy lets the procedure run without TableLock, so it can post to its own window,
        // replace its procedure or destroy the window without deadlock.
        procedure = slot->Procedure;
    }
    return procedure(message.Window, message.Message, message.WParam, message.LParam);
}
