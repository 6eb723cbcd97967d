// The thread message queue with hidden windows: notifications posted from
// any thread through the plain handle run the window's procedure on its
// own thread, in order; thread messages and the quit message; gone windows
// and full or ended queues refuse posts.
#include "platform/UnitMessageQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

TEST(MessageQueue, WindowMessagesRunOnTheWindowsThreadInOrder)
{
    std::promise<TWindowHandle> made;
    std::vector<std::pair<std::uint32_t, std::intptr_t>> seen;
    std::vector<std::uint32_t> requests;
    std::thread::id handledOn;
    std::shared_ptr<TMessageQueue> queue;
    std::promise<std::shared_ptr<TMessageQueue>> queueMade;
    std::thread owner([&] {
        TWindowHandle w = CreateMessageWindow(QStringLiteral("TTest"));
        SetWindowProcedure(w, [&](TWindowHandle, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
            handledOn = std::this_thread::get_id();
            seen.emplace_back(m, lp + static_cast<std::intptr_t>(wp));
            return 0;
        });
        queueMade.set_value(TMessageQueue::ForCurrentThread());
        made.set_value(w);
        TMessage m;
        while (TMessageQueue::ForCurrentThread()->GetMessage(m)) {
            if (m.Window)
                DispatchMessage(m);
            else
                requests.push_back(m.Message);
        }
        DestroyMessageWindow(w);
    });
    TWindowHandle window = made.get_future().get();
    queue = queueMade.get_future().get();
    ASSERT_TRUE(window);
    EXPECT_EQ(WindowClassName(window), QStringLiteral("TTest"));
    // A library posts through the handle alone, from threads of its own.
    std::thread library([window] {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(window->PostMessage(window, 0x8064, 10, i), 1);
    });
    library.join();
    EXPECT_TRUE(queue->PostThreadMessage(0x8001));
    EXPECT_TRUE(queue->PostQuitMessage());
    const std::thread::id ownerId = owner.get_id();
    owner.join();
    const std::vector<std::pair<std::uint32_t, std::intptr_t>> expected = {{0x8064, 10}, {0x8064, 11}, {0x8064, 12}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(handledOn, ownerId);
    EXPECT_EQ(requests, std::vector<std::uint32_t>{0x8001});
    // Window gone and its thread ended: the handle refuses, harmlessly.
    EXPECT_FALSE(IsMessageWindow(window));
    EXPECT_EQ(window->PostMessage(window, 0x8064, 0, 0), 0);
    EXPECT_FALSE(queue->PostThreadMessage(0x8001));
}

TEST(MessageQueue, GoneWindowsAndFullQueuesRefuse)
{
    auto queue = TMessageQueue::ForCurrentThread();
    TMessage m;
    while (queue->PeekMessage(m, true)) {
    }
    TWindowHandle w = CreateMessageWindow(QStringLiteral("TTest"));
    ASSERT_TRUE(w);
    int handled = 0;
    SetWindowProcedure(w, [&](TWindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return ++handled; });

    // Dispatch runs the procedure only on the window's own thread.
    EXPECT_TRUE(PostMessageTo(w, 0x8065, 1, 2));
    ASSERT_TRUE(queue->PeekMessage(m, true));
    std::intptr_t elsewhere = -1;
    std::thread([&] { elsewhere = DispatchMessage(m); }).join();
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(DispatchMessage(m), 1);

    for (std::size_t i = 0; i < MessageQueueLimit; ++i)
        ASSERT_TRUE(PostMessageTo(w, 0x8065, i, 0));
    EXPECT_FALSE(PostMessageTo(w, 0x8065, 0, 0));
    EXPECT_FALSE(queue->PostThreadMessage(0x8001));
    EXPECT_TRUE(queue->PostQuitMessage()) << "quit gets through a full queue";
    EXPECT_EQ(queue->Count(), MessageQueueLimit + 1);
    while (queue->PeekMessage(m, true)) {
    }

    // Messages already queued for a window that is then destroyed are
    // dropped; a handle from outside the table is never a window.
    EXPECT_TRUE(PostMessageTo(w, 0x8065, 0, 0));
    DestroyMessageWindow(w);
    ASSERT_TRUE(queue->GetMessage(m));
    EXPECT_EQ(DispatchMessage(m), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(PostMessageTo(w, 0x8065, 0, 0));
    TWindowRec stray{nullptr};
    EXPECT_FALSE(IsMessageWindow(&stray));
    EXPECT_FALSE(PostMessageTo(&stray, 1, 0, 0));
    EXPECT_FALSE(queue->WaitMessage(1));
}
