// A plug-in never takes its host down over a display: the built VST2, VST3 and LV2 binaries in a
// host process of their own (display_loss_host, which leaves Xlib's default error handlers in
// place), with an X server (Xvfb, no window manager) that the test starts and kills while the
// host plays. Without a display named the host loads no part of X and is refused an editor; with
// one, a plug-in without an editor never connects to it, and one whose editor is open lets the
// host and its audio carry on when the server goes away, and keeps its own X errors (such as a
// request naming a window-manager atom a bare server does not have) from the host's handlers.
#include "BothPlugins.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

extern char** environ;

namespace
{
using test_support::PluginUnderTest;

// An X server of the test's own, on the first free display number from 90.
class Xvfb
{
public:
    Xvfb()
    {
        for (int n = 90; n < 190 && pid <= 0; ++n)
        {
            const auto socket = "/tmp/.X11-unix/X" + std::to_string (n);
            const auto lock = "/tmp/.X" + std::to_string (n) + "-lock";
            if (access (socket.c_str(), F_OK) == 0 || access (lock.c_str(), F_OK) == 0)
                continue;
            const auto display = ":" + std::to_string (n);
            const char* args[] = { "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr };
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char**> (args), environ) != 0)
                pid = 0;
            posix_spawn_file_actions_destroy (&actions);
            for (int wait = 0; pid > 0 && wait < 100 && access (socket.c_str(), F_OK) != 0; ++wait)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            if (pid > 0 && access (socket.c_str(), F_OK) == 0)
            {
                name = display;
                files = { socket, lock };
            }
        }
    }

    ~Xvfb() { kill(); }

    // As a server dies, with no time to tidy up: the socket and lock file it leaves behind are
    // removed here, or the display numbers would run out over runs.
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
        for (const auto& file : files)
            unlink (file.c_str());
    }

    std::string name;   // empty when no server started

private:
    pid_t pid = 0;
    std::vector<std::string> files;
};

struct HostRun
{
    int status = -1;
    std::string output;
};

// The host program with DISPLAY as given ("" leaves it unset); `whileRunning` is called once the
// host has played for `after` seconds.
HostRun runHost (const std::vector<std::string>& args, const std::string& display, double after, const std::function<void()>& whileRunning)
{
    std::vector<std::string> environment;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "DISPLAY=", 8) != 0)
            environment.emplace_back (*e);
    if (! display.empty())
        environment.push_back ("DISPLAY=" + display);
    std::vector<char*> envp, argv;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::vector<std::string> all { VK_DISPLAY_LOSS_HOST };
    all.insert (all.end(), args.begin(), args.end());
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    int out[2];
    if (pipe (out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
    posix_spawn_file_actions_addclose (&actions, out[0]);
    pid_t pid = 0;
    const bool spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (out[1]);
    if (! spawned)
    {
        close (out[0]);
        return {};
    }

    std::thread reader;
    HostRun run;
    reader = std::thread ([&run, fd = out[0]]
    {
        char buffer[256];
        for (ssize_t n; (n = read (fd, buffer, sizeof buffer)) > 0;)
            run.output.append (buffer, (size_t) n);
        close (fd);
    });
    std::this_thread::sleep_for (std::chrono::duration<double> (after));
    if (whileRunning)
        whileRunning();
    waitpid (pid, &run.status, 0);
    reader.join();
    return run;
}

class DisplayLoss : public ::testing::TestWithParam<PluginUnderTest>
{
protected:
    struct Format
    {
        const char* name;
        std::string binary;
    };

    std::vector<Format> formats() const
    {
        const auto& plugin = GetParam();
        return { { "vst2", plugin.bundles.vst2 },
                 { "vst3", vst3_host::binaryOf (juce::File (plugin.bundles.vst3)).getFullPathName().toStdString() },
                 { "lv2", plugin.bundles.lv2 } };
    }

    static void expectPlayedToTheEnd (const HostRun& run)
    {
        ASSERT_TRUE (WIFEXITED (run.status)) << "the host died of signal " << (WIFSIGNALED (run.status) ? WTERMSIG (run.status) : 0)
                                             << "\n" << run.output;
        EXPECT_EQ (WEXITSTATUS (run.status), 0) << run.output;
        EXPECT_NE (run.output.find ("done blocks="), std::string::npos) << run.output;
    }
};
} // namespace

// No display named: an editor is refused (even when a host asks for one in a window it made up),
// and no connection to any display (":0" above all) is tried.
TEST_P (DisplayLoss, WithoutADisplayNamedNoneIsConnectedTo)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        const auto run = runHost ({ format.name, format.binary, "editor", "0.5" }, "", 0.0, {});
        expectPlayedToTheEnd (run);
        EXPECT_NE (run.output.find ("editor refused"), std::string::npos) << run.output;
        EXPECT_NE (run.output.find ("displays=0"), std::string::npos) << run.output;
    }
}

// A display named, no editor ever shown: nothing connects to it, so its server going away is
// nothing to the host.
TEST_P (DisplayLoss, WithoutAnEditorTheServerGoingAwayIsNothingToTheHost)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        Xvfb server;
        if (server.name.empty())
            GTEST_SKIP() << "no Xvfb";
        const auto run = runHost ({ format.name, format.binary, "none", "2" }, server.name, 0.7, [&] { server.kill(); });
        expectPlayedToTheEnd (run);
        EXPECT_NE (run.output.find ("displays=0"), std::string::npos) << run.output;
    }
}

// The editor open when the server is killed: the host, its audio and the plug-in carry on.
TEST_P (DisplayLoss, WithTheEditorOpenTheHostAndItsAudioCarryOn)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        Xvfb server;
        if (server.name.empty())
            GTEST_SKIP() << "no Xvfb";
        const auto run = runHost ({ format.name, format.binary, "editor", "3" }, server.name, 1.2, [&] { server.kill(); });
        expectPlayedToTheEnd (run);
        EXPECT_NE (run.output.find ("editor open"), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P (BothPlugins, DisplayLoss, test_support::bothPlugins(), test_support::pluginName);
