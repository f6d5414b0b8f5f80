#include "Interruption.h"

#include "Files.h"

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace render::interruption
{
namespace
{
std::atomic<int> received { 0 };
int wakeRead = -1, wakeWrite = -1;

extern "C" void onSignal (int number)
{
    // Only async-signal-safe work: a flag and one byte into a non-blocking pipe.
    int expected = 0;
    received.compare_exchange_strong (expected, number);
    if (wakeWrite >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto ignored = write (wakeWrite, &byte, 1);
    }
}
} // namespace

void install()
{
    static const bool installed = []
    {
        int fds[2];
        if (makePipe (fds, true, true))
        {
            wakeRead = fds[0];
            wakeWrite = fds[1];
        }
        struct sigaction action;
        std::memset (&action, 0, sizeof action);
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = 0;   // no SA_RESTART: a blocked read returns EINTR
        for (int s : { SIGINT, SIGTERM, SIGHUP })
            sigaction (s, &action, nullptr);
        std::signal (SIGPIPE, SIG_IGN);
        std::signal (SIGXFSZ, SIG_IGN);   // a file-size limit: the write fails and is reported
        return true;
    }();
    (void) installed;
}

bool requested() noexcept
{
    return received.load (std::memory_order_relaxed) != 0;
}

int signalNumber() noexcept
{
    return received.load (std::memory_order_relaxed);
}

int wakeDescriptor() noexcept
{
    return wakeRead;
}

}
