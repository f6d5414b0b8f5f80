#pragma once

#include <stdexcept>

namespace render
{
// A mistake in what the user asked for (a key, a value, a file that is not what it should be).
// The message says what and why; a command line refused for one writes nothing and exits with 2.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
}
