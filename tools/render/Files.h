#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Files as the renderer touches them. Inputs and outputs are told apart by what they are (device
// and inode), never by how their paths are spelled; a new version of a file is written into a
// temporary file of its own beside the target and renamed over it only when complete, so that an
// existing target stays byte-identical whenever anything fails.
namespace render
{
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
    bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }
};

// What the path names now, following symbolic links; nothing when it names nothing.
std::optional<FileIdentity> identityOf (const juce::String& path);

// An input, open for reading: a regular file, or a pipe or FIFO ("-" is standard input). Folders,
// devices and sockets are refused, and so is a terminal as standard input.
class InputFile
{
public:
    // Throws UsageError naming the path and the reason.
    static InputFile open (const juce::String& path);

    InputFile (InputFile&&) noexcept;
    InputFile& operator= (InputFile&&) noexcept;
    ~InputFile();

    int descriptor() const noexcept { return fd; }
    // Regular files are read at offsets; pipes and FIFOs from front to back.
    bool isSeekable() const noexcept { return seekable; }
    // The size of a regular file, -1 for a pipe.
    juce::int64 size() const noexcept { return bytes; }
    FileIdentity identity() const noexcept { return id; }
    // The name to show: the path as given, or "stdin".
    const juce::String& name() const noexcept { return shownName; }

    // The same open file for a second reader, which reads at offsets of its own (a regular file
    // only); this one keeps the descriptor.
    InputFile sharing() const;

private:
    InputFile() = default;

    int fd = -1;
    bool owned = false, seekable = false;
    juce::int64 bytes = -1;
    FileIdentity id;
    juce::String shownName;
};

// Up to `count` bytes from an input, at `offset` in a regular file. A pipe waits until data, its
// end, a stop request or `alsoWakeOn` (a descriptor that becomes readable; it ends the read as the
// end of the data would). Returns the bytes read, 0 at the end; throws std::runtime_error on a
// read error or a stop request.
juce::int64 readInput (const InputFile&, void* into, juce::int64 count, juce::int64 offset, int alsoWakeOn = -1);

// A whole small regular file, at most `limit` bytes: a FIFO, a device or a larger file is a
// UsageError that starts with `what` (the option, "--state FILE").
juce::MemoryBlock readSmallFile (const juce::String& path, size_t limit, const std::string& what);

// A file the renderer is going to replace or create, checked before anything is written: its
// folder exists (or is going to be made) and can be written in, and an existing file is a regular
// file this user may write. A symbolic link is followed, so that the link stays and the file it
// names gets the new version.
struct Target
{
    juce::File file;                         // where the new version goes
    std::optional<FileIdentity> existing;    // the file it replaces
    juce::String key;                        // equal for two targets that name one file

    // Throws UsageError. `folderToBeMade`: the folder does not exist yet and will be made.
    static Target check (const juce::String& path, bool folderToBeMade = false);
};

// The new version of a target while it is being written: a temporary file beside the target,
// created exclusively under a fresh random name and locked while it lives, with the permissions
// (and, where allowed, the owner) of the file it will replace. Temporary files of the same target
// that a killed run left behind are removed when this one is made; they are never opened to be
// written or read. The destructor removes the temporary file unless commit() renamed it.
class TargetFile
{
public:
    explicit TargetFile (const juce::File& target);   // throws std::runtime_error
    ~TargetFile();
    TargetFile (const TargetFile&) = delete;
    TargetFile& operator= (const TargetFile&) = delete;

    int descriptor() const noexcept { return fd; }
    const juce::File& target() const noexcept { return destination; }

    // All of `size` bytes, appended. Throws std::runtime_error naming the target.
    void write (const void* bytes, size_t size);

    // Flushes the data to the disk and renames the temporary file over the target, unless the
    // target is now one of `inputs` (a link made since the check). Throws std::runtime_error.
    void commit (const std::vector<FileIdentity>& inputs);

private:
    juce::File destination, temporary;
    int fd = -1;
    bool committed = false;
};

// The temporary files of `target` a killed run left behind: unlocked and older than a few
// seconds. Exposed for the tests.
std::vector<juce::File> staleTemporariesOf (const juce::File& target);

// Standard input, output and error that the caller closed (`<&-`) are opened on /dev/null, so
// that no descriptor the program makes takes their numbers (a pipe of its own on 0 would be read
// as the input, and wait on itself). Call before anything opens a descriptor.
void holdStandardDescriptors();

// Whether descriptor 0, 1 or 2 was closed when the program started.
bool closedAtStart (int fd) noexcept;

// The process's umask, read once.
mode_t processUmask();

// A pipe whose ends are closed on exec, the read end non-blocking if asked (POSIX's pipe();
// pipe2 is Linux's own).
bool makePipe (int fds[2], bool nonBlockingRead = false, bool nonBlockingWrite = false);
}
