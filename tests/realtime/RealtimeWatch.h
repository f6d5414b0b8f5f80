#pragma once

// What RealtimeWatch.cpp counts: calls to the allocator, locks and system calls made by a thread
// while `insideBlock` is set, and the first of them.
#include <gtest/gtest.h>

#include <atomic>

namespace realtime_watch
{
extern thread_local bool insideBlock;
extern std::atomic<int> calls;
extern std::atomic<const char*> firstCall;

// Runs f as the audio thread would, counting what it calls.
template <typename Function>
void inside (Function&& f)
{
    insideBlock = true;
    f();
    insideBlock = false;
}

struct Watch : ::testing::Test
{
    void SetUp() override
    {
        calls = 0;
        firstCall = nullptr;
    }

    static void expectNothingCalled()
    {
        const char* first = firstCall.load();
        EXPECT_EQ (calls.load(), 0) << "first: " << (first != nullptr ? first : "-");
    }
};
}
