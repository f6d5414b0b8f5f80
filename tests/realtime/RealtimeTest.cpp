// processBlock neither allocates, nor locks, nor calls into the system. This program replaces the C
// library's allocation functions, the mutex and condition calls and the common system-call
// wrappers with versions that count calls made by a thread while it is inside processBlock (C++'s
// new and delete end in malloc and free), then runs both plug-ins through every mode, layout,
// block length and parameter value a host can bring, from the first block on.
//
// Sanitizer builds replace the allocator themselves; the suite is only built without them.
#include "QuelvoxAudioProcessor.h"
#include "VarimoAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool inProcessBlock = false;
std::atomic<int> calls { 0 };
std::atomic<const char*> firstCall { nullptr };

void note (const char* what) noexcept
{
    if (! inProcessBlock)
        return;
    const char* none = nullptr;
    firstCall.compare_exchange_strong (none, what);
    calls.fetch_add (1);
}

// The C library's own function behind a replaced one, found once.
template <typename Function>
Function next (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
void* malloc (size_t n)                        { note ("malloc"); return __libc_malloc (n); }
void* calloc (size_t count, size_t n)          { note ("calloc"); return __libc_calloc (count, n); }
void* realloc (void* p, size_t n)              { note ("realloc"); return __libc_realloc (p, n); }
void free (void* p)                            { if (p != nullptr) note ("free"); __libc_free (p); }
void* memalign (size_t a, size_t n)            { note ("memalign"); return __libc_memalign (a, n); }
void* aligned_alloc (size_t a, size_t n)       { note ("aligned_alloc"); return __libc_memalign (a, n); }
int posix_memalign (void** p, size_t a, size_t n)
{
    note ("posix_memalign");
    *p = __libc_memalign (a, n);
    return *p != nullptr ? 0 : 12;
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    note ("pthread_mutex_lock");
    return real (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    note ("pthread_mutex_trylock");
    return real (m);
}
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
    const auto mode = (flags & O_CREAT) != 0 ? va_arg (args, int) : 0;
    va_end (args);
    return real (path, flags, mode);
}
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

namespace
{
// Runs f as the audio thread would, counting what it calls.
template <typename Function>
void insideProcessBlock (Function&& f)
{
    inProcessBlock = true;
    f();
    inProcessBlock = false;
}

struct Watch : ::testing::Test
{
    void SetUp() override
    {
        calls = 0;
        firstCall = nullptr;
    }

    void expectNothingCalled()
    {
        const char* first = firstCall.load();
        EXPECT_EQ (calls.load(), 0) << "first: " << (first != nullptr ? first : "-");
    }
};

// Every block a host can send: lengths from empty to past the engines' chunk, each parameter at a
// new value (in range, at and past its ends, not a number) or left alone, every layout.
void runEverything (PluginProcessor& p, int numParameters)
{
    juce::Random random (5);
    juce::MidiBuffer midi;
    const float specials[] = { 0.0f, 1.0f, 0.5f, -1.0e6f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity() };
    for (const int channels : { 2, 1, 3 })
    {
        p.setPlayConfigDetails (channels, channels, 48000.0, 4096);
        p.prepareToPlay (48000.0, 4096);
        std::vector<juce::AudioBuffer<float>> buffers;
        for (const int n : { 0, 1, 31, 32, 256, 257, 1000, 4096 })
            buffers.emplace_back (channels, n);

        for (int block = 0; block < 300; ++block)
        {
            for (int i = 0; i < numParameters; ++i)
                if (random.nextInt (3) == 0)
                    p.setParameter (i, random.nextInt (4) == 0 ? specials[random.nextInt (7)] : random.nextFloat());

            auto& buffer = buffers[(size_t) random.nextInt ((int) buffers.size())];
            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < buffer.getNumSamples(); ++k)
                    buffer.setSample (ch, k, block % 50 == 7 && k == 3 ? std::numeric_limits<float>::quiet_NaN()
                                                                      : (random.nextFloat() * 2.0f - 1.0f) * 2.0f);
            insideProcessBlock ([&] { p.processBlock (buffer, midi); });
        }
    }
}
} // namespace

// The counting itself works: an allocation, a lock and a write inside are seen, outside are not.
TEST_F (Watch, SeesAllocationsLocksAndSystemCallsMadeInside)
{
    std::vector<int> outside (100);
    std::mutex m;
    insideProcessBlock ([&] {
        std::vector<int> v (100);
        const std::lock_guard<std::mutex> lock (m);
        if (::write (-1, "", 0) != -1)
            calls += 100;
    });
    EXPECT_GE (calls.load(), 3);
}

TEST_F (Watch, VarimoProcessBlockCallsNothing)
{
    VarimoAudioProcessor p;
    runEverything (p, varimo::numParameters);
    expectNothingCalled();
}

TEST_F (Watch, QuelvoxProcessBlockCallsNothing)
{
    QuelvoxAudioProcessor p;
    runEverything (p, quelvox::numParameters);
    expectNothingCalled();
}

// The very first block, before a host has called prepareToPlay (some do), and a change of sample
// rate between blocks.
TEST_F (Watch, FirstBlockAndRateChangesCallNothing)
{
    QuelvoxAudioProcessor q;
    VarimoAudioProcessor v;
    juce::MidiBuffer midi;
    for (PluginProcessor* p : { (PluginProcessor*) &q, (PluginProcessor*) &v })
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        p->setPlayConfigDetails (2, 2, 44100.0, 512);
        insideProcessBlock ([&] { p->processBlock (buffer, midi); });
        p->setPlayConfigDetails (2, 2, 96000.0, 512);
        insideProcessBlock ([&] { p->processBlock (buffer, midi); });
    }
    expectNothingCalled();
}
