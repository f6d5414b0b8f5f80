// The watch over the audio thread: this program's replacements of the C library's allocation
// functions, the mutex and condition calls and the common system-call wrappers count the calls a
// thread makes while it is inside a block (C++'s new and delete end in malloc and free). Linked
// into each realtime test program, whose own calls go through them.
//
// Sanitizer builds replace the allocator themselves; these programs are only built without them.
#include "RealtimeWatch.h"

#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// The C library's internal allocator entry points. Calling them directly bypasses the replacements
// below, so a replaced allocator never calls itself.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace realtime_watch
{
// Per thread, so calls made by other threads while a block runs are not counted.
thread_local bool insideBlock = false;
std::atomic<int> calls { 0 };
std::atomic<const char*> firstCall { nullptr };
}

namespace
{
using namespace realtime_watch;

// Does nothing outside a block; inside one it counts the call and records its name if it is the
// first.
void note (const char* what) noexcept
{
    if (! insideBlock)
        return;
    const char* none = nullptr;
    // This succeeds only while firstCall is still null. It therefore keeps the first name noted
    // since the last reset, and later calls leave it alone.
    firstCall.compare_exchange_strong (none, what);
    calls.fetch_add (1);
}

// The C library's own function behind a replaced one, found once.
template <typename Function>
Function next (const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this program in lookup order, which is the real
    // function the replacement hides.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
void* malloc (size_t n)                        { note ("malloc"); return __libc_malloc (n); }
void* calloc (size_t count, size_t n)          { note ("calloc"); return __libc_calloc (count, n); }
void* realloc (void* p, size_t n)              { note ("realloc"); return __libc_realloc (p, n); }
// A free of null is left uncounted, since the C standard makes it do nothing.
void free (void* p)                            { if (p != nullptr) note ("free"); __libc_free (p); }
void* memalign (size_t a, size_t n)            { note ("memalign"); return __libc_memalign (a, n); }
// Forwards to memalign, which takes the same alignment and size.
void* aligned_alloc (size_t a, size_t n)       { note ("aligned_alloc"); return __libc_memalign (a, n); }
int posix_memalign (void** p, size_t a, size_t n)
{
    note ("posix_memalign");
    *p = __libc_memalign (a, n);
    // Reports zero on success and a nonzero status when no memory came back.
    return *p != nullptr ? 0 : 12;
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    // A function-local static, so the lookup runs only on the first call. Every replacement below
    // follows this pattern.
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    // Counted even when the mutex is free, since taking any lock in a block is what the watch
    // catches.
    note ("pthread_mutex_lock");
    return real (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    note ("pthread_mutex_trylock");
    return real (m);
}
// Waiting and signalling are counted whether or not another thread is involved.
int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    note ("pthread_cond_wait");
    return real (c, m);
}
int pthread_cond_signal (pthread_cond_t* c)
{
    static const auto real = next<int (*) (pthread_cond_t*)> ("pthread_cond_signal");
    note ("pthread_cond_signal");
    return real (c);
}
int sem_wait (sem_t* s)
{
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    note ("sem_wait");
    return real (s);
}
int sem_post (sem_t* s)
{
    static const auto real = next<int (*) (sem_t*)> ("sem_post");
    note ("sem_post");
    return real (s);
}

// Test output written through this function is counted only when it happens inside a block.
ssize_t write (int fd, const void* data, size_t n)
{
    static const auto real = next<ssize_t (*) (int, const void*, size_t)> ("write");
    note ("write");
    return real (fd, data, n);
}
ssize_t read (int fd, void* data, size_t n)
{
    static const auto real = next<ssize_t (*) (int, void*, size_t)> ("read");
    note ("read");
    return real (fd, data, n);
}
int open (const char* path, int flags, ...)
{
    static const auto real = next<int (*) (const char*, int, ...)> ("open");
    note ("open");
    va_list args;
    va_start (args, flags);
    // The caller passes a mode only together with O_CREAT, so it is read only then; otherwise 0 is
    // forwarded.
    const auto mode = (flags & O_CREAT) != 0 ? va_arg (args, int) : 0;
    va_end (args);
    return real (path, flags, mode);
}
// The sleeps and the yield each hand the thread to the scheduler, so each one is counted.
int nanosleep (const timespec* t, timespec* left)
{
    static const auto real = next<int (*) (const timespec*, timespec*)> ("nanosleep");
    note ("nanosleep");
    return real (t, left);
}
int usleep (useconds_t t)
{
    static const auto real = next<int (*) (useconds_t)> ("usleep");
    note ("usleep");
    return real (t);
}
int sched_yield()
{
    static const auto real = next<int (*)()> ("sched_yield");
    note ("sched_yield");
    return real();
}
// Memory mapping and unmapping are counted as well as the allocator calls above.
void* mmap (void* a, size_t n, int prot, int flags, int fd, off_t offset)
{
    static const auto real = next<void* (*) (void*, size_t, int, int, int, off_t)> ("mmap");
    note ("mmap");
    return real (a, n, prot, flags, fd, offset);
}
int munmap (void* a, size_t n)
{
    static const auto real = next<int (*) (void*, size_t)> ("munmap");
    note ("munmap");
    return real (a, n);
}
}

