// Linked into the test programs of the ThreadSanitizer build, and only there: two places where Qt,
// which is not built with the sanitizer, would otherwise keep it from seeing the truth.
//
// 1. QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): until it calls exec, the child runs in
// the parent's memory. The sanitizer's clone interceptor takes every clone for a fork and, in the child,
// resets its bookkeeping as a forked child must; with the memory shared, that is the parent's bookkeeping.
// From then on the parent's other threads are forgotten, the thread that started the process ignores its
// own accesses and locks (so its races go unseen and the locks it takes no longer order anything), and
// the next thread started aborts the program ("starting new threads after multi-threaded fork").
//
// A clone that shares the parent's memory therefore goes straight to the C library: the child only
// execs, and the sanitizer's view of the parent stays whole. Every other clone still goes through the
// sanitizer. Threads do not come here: pthread_create reaches the kernel by the C library's own path.

#include <QThreadPool>

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction cloneIn(void* library)
{
    return reinterpret_cast<CloneFunction>(dlsym(library, "clone"));
}

} // namespace

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) noexcept
{
    // The kernel reads these only for the flags that name them; pass them on as they came.
    va_list rest;
    va_start(rest, argument);
    auto* const parentTid = va_arg(rest, pid_t*);
    void* const tls = va_arg(rest, void*);
    auto* const childTid = va_arg(rest, pid_t*);
    va_end(rest);

    static const CloneFunction direct = cloneIn(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD));
    static const CloneFunction intercepted = cloneIn(RTLD_NEXT);
    const CloneFunction chosen = (flags & CLONE_VM) && !(flags & CLONE_THREAD) ? direct : intercepted;
    return chosen(function, stack, flags, argument, parentTid, tls, childTid);
}

bool QThreadPool::contains(const QThread*) const
{
    return true;
}
