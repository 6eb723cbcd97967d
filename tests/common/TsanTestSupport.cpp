// Linked into every test program; does something only under ThreadSanitizer.
//
// 1. Process start. QProcess starts its child with clone(CLONE_VM |
//    CLONE_VFORK): the child runs in the parent's memory until it execs. The
//    ThreadSanitizer runtime of g++ 12 treats every intercepted clone as a
//    fork and resets its own state in the child, which with shared memory is
//    the parent's state: from then on the thread that started the process has
//    its locks ignored and a wrong call stack, so every later hand-over from
//    that thread shows as a race (and real races of that thread can go
//    unseen). Defined here, clone is found before the runtime's; it drops
//    CLONE_VM, so the child gets its own copy of memory (a fork that the
//    parent still waits for until exec) and the runtime handles it as the
//    fork it then is. The started program and what QProcess sees of it stay
//    the same.
//
// 2. Reports from inside uninstrumented libraries. Qt (and libdbus, xcb,
//    fontconfig, which Qt drives) are not built for ThreadSanitizer: it sees
//    only their calls to malloc, free, memcpy, pthread_cond_* and so on, not
//    their futex-based locks, so Qt's own threads (the image thread pool,
//    the D-Bus and X event threads) produce reports about Qt's own memory.
//    A report is dropped when no access in it was made by our code: every
//    access was issued from one of those libraries (the first frame below
//    the sanitizer runtime lies in it) or its stack could not be restored.
//    A report with any access made by our code, inline Qt code compiled
//    into ours included, is kept and fails the test. The program says at
//    exit how many it dropped; TESSALY_TSAN_ALL_REPORTS=1 keeps them all.
//    The hook is the runtime's own for programs that screen reports
//    (__tsan::OnReport, weak, called through the PLT); should a runtime
//    drop it, the reports simply show again.
#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    using TClone = int (*)(int (*)(void *), void *, int, void *, pid_t *, void *, pid_t *);
    static const auto next = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

extern "C" {
int __tsan_get_report_data(void *report, const char **description, int *count, int *stackCount, int *mopCount,
                           int *locCount, int *mutexCount, int *threadCount, int *uniqueTidCount,
                           void **sleepTrace, unsigned long traceSize);
int __tsan_get_report_mop(void *report, unsigned long idx, int *tid, void **addr, int *size, int *write,
                          int *atomic, void **trace, unsigned long traceSize);
}

namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc *report, bool suppressed);
} // namespace __tsan

namespace TsanTestSupport {

// The report hook runs inside the runtime with its report lock held: its
// own code stays uninstrumented and calls no intercepted function.
#define TSAN_HOOK_CODE __attribute__((no_sanitize_thread, noinline))

enum class TIssuer { Unknown, Ours, Foreign };

TSAN_HOOK_CODE bool StartsWith(const char *text, const char *prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

TSAN_HOOK_CODE bool Contains(const char *text, const char *part)
{
    for (; *text; ++text)
        if (StartsWith(text, part))
            return true;
    return false;
}

// Libraries that run threads of their own with locks the runtime cannot see.
TSAN_HOOK_CODE bool IsForeignLibrary(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    static const char *const prefixes[] = {"libQt6",        "libdbus-1.so",      "libxcb",
                                           "libX11",        "libfontconfig.so",  "libfreetype.so",
                                           "libglib-2.0.so", "libgobject-2.0.so", "libgio-2.0.so",
                                           "libicu"};
    for (const char *prefix : prefixes)
        if (StartsWith(name, prefix))
            return true;
    return false;
}

// Who made the access whose stack is trace: the first frame outside the
// sanitizer runtime decides. Frames in the C and C++ runtimes count as ours
// (they act for their caller, and std::string's code lives there).
TSAN_HOOK_CODE TIssuer Issuer(void *const *trace, int frames)
{
    static char module[4096];
    for (int i = 0; i < frames && trace[i]; ++i) {
        void *offset = nullptr;
        if (!__sanitizer_get_module_and_offset_for_pc(trace[i], module, sizeof module, &offset))
            return TIssuer::Ours;
        if (Contains(module, "libtsan.so"))
            continue;
        return IsForeignLibrary(module) ? TIssuer::Foreign : TIssuer::Ours;
    }
    return TIssuer::Unknown;
}

// Read before main, not inside the report path.
const bool KeepAll = std::getenv("TESSALY_TSAN_ALL_REPORTS") != nullptr;
// Counted under the runtime's report lock.
int Dropped = 0;

// Says at exit how many reports were dropped, so a run never hides that it did.
struct TDroppedNote
{
    ~TDroppedNote()
    {
        if (Dropped == 0)
            return;
        std::fprintf(stderr,
                     "ThreadSanitizer: %d report(s) inside Qt and the libraries it drives not shown "
                     "(TESSALY_TSAN_ALL_REPORTS=1 shows them)\n",
                     Dropped);
    }
} DroppedNote;

} // namespace TsanTestSupport

TSAN_HOOK_CODE bool __tsan::OnReport(const ReportDesc *report, bool suppressed)
{
    using namespace TsanTestSupport;
    if (suppressed)
        return true;
    if (KeepAll)
        return false;
    void *rep = const_cast<ReportDesc *>(report);
    const char *description = nullptr;
    int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
    void *sleep[1] = {};
    if (!__tsan_get_report_data(rep, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids,
                                sleep, 1) ||
        mops == 0)
        return false; // not a race between accesses: kept
    bool foreign = false;
    for (int i = 0; i < mops; ++i) {
        constexpr int Depth = 64;
        void *trace[Depth] = {};
        int tid = 0, size = 0, write = 0, atomic = 0;
        void *addr = nullptr;
        if (!__tsan_get_report_mop(rep, unsigned(i), &tid, &addr, &size, &write, &atomic, trace, Depth))
            return false;
        switch (Issuer(trace, Depth)) {
        case TIssuer::Ours: return false;
        case TIssuer::Foreign: foreign = true; break;
        case TIssuer::Unknown: break;
        }
    }
    if (!foreign)
        return false;
    ++Dropped;
    return true;
}
#endif
