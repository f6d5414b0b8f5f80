#pragma once

// SIGINT, SIGTERM and SIGHUP as the renderer takes them: the first one asks every stage to stop
// (reading, rendering, plotting) and leaves the decision to the code that knows what has been
// written. Handlers are installed without SA_RESTART, and a wake-up pipe becomes readable, so
// that a read blocked on a pipe or FIFO returns instead of waiting for a writer that never comes.
namespace render::interruption
{
// Installs the handlers (once; later calls do nothing) and ignores SIGPIPE and SIGXFSZ, so that a
// closed stdout or a file-size limit is an error the renderer reports, not a silent death.
void install();

bool requested() noexcept;

// The signal that asked (0 for none), for the exit status 128 + n.
int signalNumber() noexcept;

// Readable once a signal has come: poll it beside a descriptor that may block. -1 before install().
int wakeDescriptor() noexcept;
}
