/*
 * Puts the renderer's file rules into POSIX calls, and tells files apart by device and inode.
 * Inputs are opened and sorted by fstat. Outputs are checked first by Target::check, then written
 * through a TargetFile that creates a locked temporary beside the target, and commit() renames it
 * over the target after fsync. staleTemporariesOf finds leftovers by their shared hidden prefix
 * and by a lock it can take, which a live TargetFile prevents by holding flock on its file for as
 * long as it lives. readInput uses pread at an offset for regular files and poll plus read for
 * pipes, and wakes on the interruption pipe.
 */
#include "Files.h"

#include "Interruption.h"
#include "UsageError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#if defined(__APPLE__)
 #include <sys/random.h>   // getentropy
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace render
{
namespace
{
// Paths go into messages as UTF-8 std::string, the type the exceptions thrown here are built from.
std::string pathText (const juce::String& path)
{
    return path.toStdString();
}

// Callers pass errno straight after the failing call, before anything else can change it.
std::string reason (int error)
{
    return std::strerror (error);
}

// Device and inode alone, so the results of lstat, stat and fstat compare equal whenever they
// describe one file, however the path was spelled.
FileIdentity identityFrom (const struct stat& s)
{
    return { s.st_dev, s.st_ino };
}

// The temporary files of one target share a hidden prefix: ".NAME.vk-render-". A name too long to
// take the prefix and a random tail within NAME_MAX is cut (at a whole UTF-8 character).
juce::String temporaryPrefix (const juce::File& target)
{
    // Characters come off the end until the name is at most 200 bytes, so the whole name, with the
    // dot, the 11-byte suffix and the 12-character tail, stays at most 224 bytes; a 210-byte ASCII
    // name loses 10 characters.
    auto name = target.getFileName();
    while (name.getNumBytesAsUTF8() > 200)
        name = name.dropLastCharacters (1);
    return "." + name + ".vk-render-";
}

juce::String randomTail()
{
    // Each of the 12 bytes picks one of these 36 letters and digits by its value modulo 36, so the
    // tail is always 12 characters that are valid in any file name.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    // When getentropy fails, std::rand fills the bytes instead so that a name is still made;
    // O_EXCL in TargetFile, with its 100 attempts, settles any name that is already taken.
    if (getentropy (bytes, sizeof bytes) != 0)
        for (auto& b : bytes)
            b = (unsigned char) std::rand();
    juce::String tail;
    for (auto b : bytes)
        tail += alphabet[b % 36];
    return tail;
}

// Whether `path` still names the file open as `fd`.
bool stillNames (const juce::File& path, int fd)
{
    // lstat, not stat: if the path has since become a symbolic link, the link's own identity
    // differs from the open file's and the answer is false, so nothing is unlinked through a link.
    struct stat byName, byDescriptor;
    return lstat (path.getFullPathName().toRawUTF8(), &byName) == 0 && fstat (fd, &byDescriptor) == 0
        && identityFrom (byName) == identityFrom (byDescriptor);
}
} // namespace

bool makePipe (int fds[2], bool nonBlockingRead, bool nonBlockingWrite)
{
    if (pipe (fds) != 0)
        return false;
    // fds[0] is the read end and fds[1] the write end, so end 0 takes nonBlockingRead;
    // close-on-exec is set on each end separately, after pipe().
    for (int end = 0; end < 2; ++end)
    {
        fcntl (fds[end], F_SETFD, FD_CLOEXEC);
        if (end == 0 ? nonBlockingRead : nonBlockingWrite)
            fcntl (fds[end], F_SETFL, fcntl (fds[end], F_GETFL) | O_NONBLOCK);
    }
    return true;
}

mode_t processUmask()
{
    // umask can only be read by setting it; done once, before any thread that creates files runs.
    static const mode_t mask = []
    {
        // The only way to learn the mask is to set one and restore the old at once; for that
        // instant a file made by another thread would get 022, which is why main calls this at
        // startup.
        const mode_t m = umask (022);
        umask (m);
        return m;
    }();
    return mask;
}

std::optional<FileIdentity> identityOf (const juce::String& path)
{
    struct stat s;
    // Any stat failure, not only a missing path, gives nothing.
    if (stat (path.toRawUTF8(), &s) != 0)
        return std::nullopt;
    return identityFrom (s);
}

namespace
{
// Set by holdStandardDescriptors at startup for each of descriptors 0 to 2 it finds closed; only
// read after that.
bool standardClosed[3] = {};
} // namespace

void holdStandardDescriptors()
{
    for (int fd = 0; fd < 3; ++fd)
    {
        // F_GETFD fails with EBADF only for a closed descriptor; an open one is left as it is.
        if (fcntl (fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        standardClosed[fd] = true;
        // open() takes the lowest free number, which is this one.
        const int held = ::open ("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Any other number is closed again so that no extra descriptor stays open; the flag stays
        // set either way, so closedAtStart still reports the descriptor as closed.
        if (held >= 0 && held != fd)
            ::close (held);
    }
}

bool closedAtStart (int fd) noexcept
{
    // The range check comes first, so any descriptor outside 0 to 2 is false without the table
    // being read.
    return fd >= 0 && fd < 3 && standardClosed[fd];
}

InputFile InputFile::open (const juce::String& path)
{
    InputFile f;
    // Standard input is used without being owned, so neither the destructor nor a move assignment
    // ever closes descriptor 0.
    if (path == "-")
    {
        f.fd = STDIN_FILENO;
        f.shownName = "stdin";
        if (closedAtStart (STDIN_FILENO))
            throw UsageError ("-: standard input is closed");
        if (isatty (STDIN_FILENO))
            throw UsageError ("-: standard input is a terminal; pipe a WAV file into it or redirect one");
    }
    else
    {
        // Non-blocking, so that opening a FIFO without a writer returns at once.
        f.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // owned is true only for a descriptor that opened; after a failed open the throw leaves fd
        // negative, and the destructor has nothing to close.
        f.owned = f.fd >= 0;
        f.shownName = path;
        if (f.fd < 0)
            throw UsageError (pathText (path) + ": " + (errno == ENOENT ? std::string ("no such file") : reason (errno)));
    }

    // fstat on the open descriptor rather than stat on the path, so the checks describe exactly
    // the file that will be read.
    struct stat s;
    if (fstat (f.fd, &s) != 0)
        throw UsageError (pathText (f.shownName) + ": " + reason (errno));
    // Kept before the type checks; commit later compares it with the target to refuse writing over
    // an input.
    f.id = identityFrom (s);
    if (S_ISDIR (s.st_mode))
        throw UsageError (pathText (f.shownName) + ": a folder");
    if (S_ISREG (s.st_mode))
    {
        // Only regular files get a size and offset reads; for a pipe or FIFO bytes stays -1.
        f.seekable = true;
        f.bytes = s.st_size;
        // O_NONBLOCK was needed only for the open, so an owned regular file goes back to blocking
        // reads; a FIFO keeps it, and readInput waits on it with poll.
        if (f.owned)
            fcntl (f.fd, F_SETFL, fcntl (f.fd, F_GETFL) & ~O_NONBLOCK);
    }
    else if (! S_ISFIFO (s.st_mode))
        throw UsageError (pathText (f.shownName) + ": not a file (a device or a socket)");
    return f;
}

InputFile::InputFile (InputFile&& other) noexcept
{
    *this = std::move (other);
}

InputFile& InputFile::operator= (InputFile&& other) noexcept
{
    // Without this check, a move into itself would close the descriptor it then keeps.
    if (this != &other)
    {
        if (owned && fd >= 0)
            ::close (fd);
        // The source is left with fd -1 and not owned, so ownership passes once and the source's
        // destructor closes nothing.
        fd = std::exchange (other.fd, -1);
        owned = std::exchange (other.owned, false);
        seekable = other.seekable;
        bytes = other.bytes;
        id = other.id;
        shownName = other.shownName;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (owned && fd >= 0)
        ::close (fd);
}

// The copy keeps the default owned = false, so only the original closes the descriptor, and the
// copy may read only while the original lives; pread never moves the file position, so the two
// readers do not disturb each other.
InputFile InputFile::sharing() const
{
    jassert (seekable);
    InputFile f;
    f.fd = fd;
    f.seekable = seekable;
    f.bytes = bytes;
    f.id = id;
    f.shownName = shownName;
    return f;
}

juce::int64 readInput (const InputFile& input, void* into, juce::int64 count, juce::int64 offset, int alsoWakeOn)
{
    // Declared to return int64 only so that "return fail(...)" fits every return path; it always
    // throws.
    const auto fail = [&input] (const std::string& why) -> juce::int64
    {
        throw std::runtime_error (pathText (input.name()) + ": " + why);
    };
    for (;;)
    {
        // Checked before every attempt, including after each EINTR, so a stop ends the read with
        // an exception rather than a short count.
        if (interruption::requested())
            return fail ("stopped");
        if (input.isSeekable())
        {
            // A short count is returned as it is for the caller to ask again; EINTR is retried
            // after the stop check.
            const auto got = pread (input.descriptor(), into, (size_t) count, (off_t) offset);
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return fail (reason (errno));
            continue;
        }

        // A pipe: wait for data, its end or a signal, whichever comes first.
        pollfd fds[3] = { { input.descriptor(), POLLIN, 0 }, { interruption::wakeDescriptor(), POLLIN, 0 }, { alsoWakeOn, POLLIN, 0 } };
        const int ready = poll (fds, 3, -1);   // negative descriptors are left out
        if (ready < 0 && errno != EINTR)
            return fail (reason (errno));
        // alsoWakeOn wins: when it is readable the call reports 0, the end of the data, even if
        // the input has bytes waiting.
        if ((fds[2].revents & POLLIN) != 0)
            return 0;
        // An interrupted poll, or a wake by the interruption pipe, goes back to the stop check;
        // this loop never drains that pipe, so after a signal each later poll returns at once and
        // the check throws.
        if (ready <= 0 || (fds[1].revents & POLLIN) != 0)
            continue;
        // Reached when the input is readable or hung up; a hang-up gives 0, the end, and EAGAIN
        // from a non-blocking FIFO goes back to poll.
        const auto got = ::read (input.descriptor(), into, (size_t) count);
        if (got >= 0)
            return got;
        if (errno != EINTR && errno != EAGAIN)
            return fail (reason (errno));
    }
}

juce::MemoryBlock readSmallFile (const juce::String& path, size_t limit, const std::string& what)
{
    // Non-blocking so that a FIFO opens without waiting for a writer; S_ISREG then refuses it.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw UsageError (what + ": " + (errno == ENOENT ? std::string ("no such file") : reason (errno)));
    // Closes the descriptor on every path out, thrown errors included.
    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat s;
    if (fstat (fd, &s) != 0)
        throw UsageError (what + ": " + reason (errno));
    if (! S_ISREG (s.st_mode))
        throw UsageError (what + ": not a regular file");
    if ((size_t) s.st_size > limit)
        throw UsageError (what + ": too large (" + std::to_string (s.st_size) + " bytes; at most " + std::to_string (limit) + ")");

    // Read to the end, but never more than the limit, whatever the size said a moment ago.
    juce::MemoryBlock bytes (limit + 1);
    size_t total = 0;
    // The buffer holds limit + 1 bytes, so a file that grew after fstat is caught: with a limit of
    // 1000 and a file now 1500 bytes long, reading stops at 1001 and the check below throws.
    while (total <= limit)
    {
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, limit + 1 - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UsageError (what + ": " + reason (errno));
        if (got == 0)
            break;
        total += (size_t) got;
    }
    if (total > limit)
        throw UsageError (what + ": too large (more than " + std::to_string (limit) + " bytes)");
    // Trimmed to the bytes actually read, which may be fewer than st_size said if the file shrank.
    bytes.setSize (total);
    return bytes;
}

Target Target::check (const juce::String& path, bool folderToBeMade)
{
    const auto shown = pathText (path);
    // A relative path is taken from the current working directory.
    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (path.endsWithChar ('/') || file.getFileName().isEmpty())
        throw UsageError (shown + ": names a folder, not a file");

    // A symbolic link: the new version goes to the file it names.
    struct stat s;
    if (lstat (file.getFullPathName().toRawUTF8(), &s) == 0 && S_ISLNK (s.st_mode))
    {
        char resolved[PATH_MAX];
        // realpath follows the whole chain of links; a dangling link is reported rather than
        // written through.
        if (realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
            throw UsageError (shown + ": a symbolic link to nothing that exists");
        file = juce::File (juce::String::fromUTF8 (resolved));
    }

    Target t;
    t.file = file;
    const auto folder = file.getParentDirectory();
    // A folder still to be made cannot be stat'ed, so its key is the full path after "new:", which
    // cannot equal any key below, since those start with digits.
    if (folderToBeMade)
    {
        t.key = "new:" + file.getFullPathName();
        return t;
    }

    struct stat folderStat;
    if (stat (folder.getFullPathName().toRawUTF8(), &folderStat) != 0 || ! S_ISDIR (folderStat.st_mode))
        throw UsageError (shown + ": no such folder");
    if (access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        throw UsageError (shown + ": cannot write in " + pathText (folder.getFullPathName()) + " (" + reason (errno) + ")");
    // On device 2049 with folder inode 131 this is "2049:131/out.wav", so "out.wav", "./out.wav"
    // and a path through a linked folder all give one key.
    t.key = juce::String ((juce::int64) folderStat.st_dev) + ":" + juce::String ((juce::int64) folderStat.st_ino) + "/" + file.getFileName();

    if (stat (file.getFullPathName().toRawUTF8(), &s) == 0)
    {
        if (! S_ISREG (s.st_mode))
            throw UsageError (shown + ": exists and is not a regular file");
        // As rm has it: a file without write permission is protected, for root as well.
        const bool protectedFile = geteuid() == 0 ? (s.st_mode & 0222) == 0 : access (file.getFullPathName().toRawUTF8(), W_OK) != 0;
        if (protectedFile)
            throw UsageError (shown + ": write-protected; it is left as it is");
        t.existing = identityFrom (s);
    }
    return t;
}

std::vector<juce::File> staleTemporariesOf (const juce::File& target)
{
    std::vector<juce::File> stale;
    const auto prefix = temporaryPrefix (target);
    const auto now = std::time (nullptr);
    const auto folder = target.getParentDirectory();
    DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return stale;
    const std::string start = prefix.toStdString();
    while (const auto* entry = readdir (dir))
    {
        if (std::strncmp (entry->d_name, start.c_str(), start.size()) != 0)
            continue;
        const auto candidate = folder.getChildFile (juce::String::fromUTF8 (entry->d_name));
        // O_NOFOLLOW means a symbolic link bearing the prefix fails to open and is skipped;
        // O_NONBLOCK keeps a FIFO from blocking the open.
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The tests run in order, so flock is tried only on regular files more than 5 seconds old;
        // the lock ends at the close below, so listing deletes nothing itself.
        struct stat s;
        // A live run holds the lock from the moment its file exists but for the instant between
        // creating and locking it, which the age covers.
        if (fstat (fd, &s) == 0 && S_ISREG (s.st_mode) && now - s.st_mtime > 5 && flock (fd, LOCK_EX | LOCK_NB) == 0
            && stillNames (candidate, fd))
            stale.push_back (candidate);
        ::close (fd);
    }
    closedir (dir);
    return stale;
}

TargetFile::TargetFile (const juce::File& target)
    : destination (target)
{
    const auto folder = target.getParentDirectory();
    for (const auto& old : staleTemporariesOf (target))
        old.deleteFile();

    struct stat existing;
    // Decides whose permissions the new file gets; Target::check has already resolved a symbolic
    // link at the target.
    const bool replacing = stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);
    const auto prefix = temporaryPrefix (target);
    // EEXIST tries another random name, up to 100 of them; any other error ends at once, and
    // O_EXCL with O_NOFOLLOW never opens an existing file or link.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile (prefix + randomTail());
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            throw std::runtime_error (pathText (target.getFullPathName()) + ": cannot write there (" + reason (errno) + ")");
    }
    if (fd < 0)
        throw std::runtime_error (pathText (target.getFullPathName()) + ": no free temporary name beside it");
    // Locked straight after creation and held until the destructor closes the file, so
    // staleTemporariesOf never takes this file.
    flock (fd, LOCK_EX);

    // The permissions of the file it replaces, or those a new file gets; the owner where allowed.
    if (replacing)
    {
        // All mode bits, setuid, setgid and sticky included, come from the replaced file; when
        // fchown is refused, the file keeps this user as its owner.
        fchmod (fd, existing.st_mode & 07777);
        [[maybe_unused]] const int ignored = fchown (fd, existing.st_uid, existing.st_gid);
    }
    else
        fchmod (fd, 0666 & ~processUmask());
}

TargetFile::~TargetFile()
{
    if (fd >= 0)
    {
        // Unlinks only while the temporary name still names this descriptor's file; after commit
        // the name is gone, the rename having moved it.
        if (! committed && stillNames (temporary, fd))
            unlink (temporary.getFullPathName().toRawUTF8());
        ::close (fd);
    }
}

void TargetFile::write (const void* bytes, size_t size)
{
    const auto* p = static_cast<const char*> (bytes);
    while (size > 0)
    {
        // write may put fewer bytes than asked, so the loop carries on from where it stopped until
        // all are written.
        const auto put = ::write (fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw std::runtime_error (destination.getFullPathName().toStdString() + ": writing failed: " + std::strerror (errno));
        p += put;
        size -= (size_t) put;
    }
}

void TargetFile::commit (const std::vector<FileIdentity>& inputs)
{
    const auto name = pathText (destination.getFullPathName());
    // identityOf follows links, so a destination that now resolves to any input is refused before
    // anything is renamed.
    if (const auto now = identityOf (destination.getFullPathName()))
        for (const auto& input : inputs)
            if (*now == input)
                throw std::runtime_error (name + ": is one of the inputs now; it is left as it is");
    // The data reaches the disk before the rename makes it visible under the target's name.
    if (fsync (fd) != 0)
        throw std::runtime_error (name + ": writing failed (" + reason (errno) + ")");
    // The temporary is in the target's own folder, hence on the same file system, so the rename
    // replaces the target in one step.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
        throw std::runtime_error (name + ": could not replace it (" + reason (errno) + ")");
    // Set only after a successful rename; on any earlier throw the destructor removes the
    // temporary.
    committed = true;
}
}
