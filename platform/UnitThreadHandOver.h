#pragma once
// Events posted to another thread.
//
// Qt hands a posted event to the receiving thread under a lock of its own.
// Qt is not built with ThreadSanitizer, so that lock is invisible to it:
// everything the poster wrote before posting, the event itself included,
// then looks like a race where the receiver reads it. PostHandedOver and
// HandOverReceived describe that one hand-over to ThreadSanitizer, keyed by
// the event's address, so the receiver sees exactly what was written before
// that event was posted (no more: any other race still shows). In other
// builds they cost nothing beyond postEvent.
//
//   poster:   PostHandedOver(window, std::make_unique<TMyEvent>(...));
//   receiver: bool event(QEvent *e) override { HandOverReceived(e); ... }
//
// ThreadSanitizer forgets the key when Qt frees the event.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <memory>

#if defined(__SANITIZE_THREAD__)
#define TESSALY_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALY_TSAN 1
#endif
#endif
#if TESSALY_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// First thing in the receiver's event(), before the event is looked at.
inline void HandOverReceived(QEvent *event)
{
#if TESSALY_TSAN
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

// Posts a fully built event to receiver's thread (see above).
inline void PostHandedOver(QObject *receiver, std::unique_ptr<QEvent> event)
{
#if TESSALY_TSAN
    __tsan_release(event.get());
#endif
    QCoreApplication::postEvent(receiver, event.release());
}
