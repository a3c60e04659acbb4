// Real loop devices and mounts of the host, for the tests that need the
// kernel's own answer (run as root, as CI does): each one made through a
// HostDisks is undone when it goes, failed test or not, in reverse order.
// Needs nothing but the C++ library and the host's tools, so the tests of
// pc/ and of rootsort use it alike.
#pragma once
#include "testing/find_tool.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs a shell command; true when it succeeded.
inline bool sh(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command wrote, without the last line break.
inline std::string sh_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Waits, by the clock, up to `seconds` for the file to exist.
inline bool wait_for_file(const std::string& path, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether process pid waits for a lock (a "->" line of /proc/locks).
inline bool waits_for_lock(pid_t pid) {
    std::ifstream in("/proc/locks");
    std::string line;
    const std::string pid_text = " " + std::to_string(pid) + " ";
    while (std::getline(in, line))
        if (line.find("->") != std::string::npos && line.find(pid_text) != std::string::npos)
            return true;
    return false;
}

// Watches the child pid, by the clock, for up to `seconds` until it waits
// for a lock or ends (then reaped, its status in ws): whether it was seen
// waiting.
inline bool seen_waiting_for_lock(pid_t pid, int seconds, int& ws, bool& ended) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool waiting = false;
    ended = false;
    while (!waiting && !ended && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(pid, &ws, WNOHANG) == pid;
        waiting = !ended && waits_for_lock(pid);
        if (!waiting && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return waiting;
}

class HostDisks {
  public:
    // "" when loop devices and mounts can be made here, else why not.
    static std::string why_not() {
        if (geteuid() != 0) return "needs root";
        for (const char* tool : {"losetup", "partx", "mkfs.ext2", "unshare", "mount", "umount"})
            if (find_tool(tool).empty()) return std::string("needs ") + tool;
        return "";
    }

    HostDisks() = default;
    HostDisks(const HostDisks&) = delete;
    HostDisks& operator=(const HostDisks&) = delete;
    ~HostDisks() {
        while (!undo.empty()) {
            sh(undo.back());
            undo.pop_back();
        }
        for (const Unshared& u : unshared) stop(u);
    }

    // A loop device set up by losetup with `args` (the file last), or "".
    std::string attach(const std::string& args) {
        const std::string dev = sh_output(find_tool("losetup") + " -f --show " + args + " 2>/dev/null");
        if (!dev.empty()) undo.push_back(find_tool("losetup") + " -d " + dev);
        return dev;
    }

    // Partition n of a loop device set up with -P: the kernel's scan, or
    // partx where the scan did not make it. "" when it does not appear.
    std::string partition(const std::string& loop, int n) {
        const std::string dev = loop + "p" + std::to_string(n);
        if (!std::filesystem::exists(dev)) sh(find_tool("partx") + " -a " + loop);
        return wait_for_file(dev, 5) ? dev : "";
    }

    // dev's ext2 file system mounted read-only on dir, in this namespace.
    bool mount(const std::string& dev, const std::string& dir) {
        if (!sh("mount -t ext2 -o ro " + dev + " " + dir)) return false;
        undo.push_back("umount " + dir);
        mounted.push_back(dev);
        return true;
    }

    // The same in a mount namespace of its own (unshare -m), which no
    // mount table of this process shows; it stays until unmount_all. The
    // namespace starts with a copy of every mount there is, so it first
    // lets go of the copies of loop mounts, which would otherwise keep
    // other tests' devices mounted after they unmount them.
    bool mount_unshared(const std::string& dev, const std::string& dir) {
        static int made = 0;
        const std::string tag = dir + ".ns" + std::to_string(getpid()) + "." + std::to_string(++made);
        std::filesystem::remove(tag + ".up");
        std::filesystem::remove(tag + ".stop");
        {
            std::ofstream script(tag + ".sh");
            script << "for m in $(awk '{ for (i = 7; i < NF; i++) if ($i == \"-\") {"
                      " if ($(i + 2) ~ /^\\/dev\\/loop/) print $5; break } }' /proc/self/mountinfo)\n"
                      "do umount -l \"$m\"; done\n"
                   << "mount -t ext2 -o ro " << dev << " " << dir << " || exit 1\n"
                   << "touch " << tag << ".up\n"
                   << "while [ ! -e " << tag << ".stop ]; do sleep 0.01; done\n"
                   << "umount " << dir << "\n";
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string unshare = find_tool("unshare"), script = tag + ".sh";
            execl(unshare.c_str(), "unshare", "-m", "/bin/sh", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0) return false;
        unshared.push_back({pid, tag});
        mounted.push_back(dev);
        return wait_for_file(tag + ".up");
    }

    // Every mount taken down, and waited for until the kernel lets each
    // device be opened exclusively: a mount namespace that another program
    // of the machine made meanwhile holds a copy of the mount until it ends.
    void unmount_all() {
        for (const Unshared& u : unshared) stop(u);
        unshared.clear();
        std::vector<std::string> rest;
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            if (it->rfind("umount ", 0) == 0) sh(*it);
        for (const std::string& u : undo)
            if (u.rfind("umount ", 0) != 0) rest.push_back(u);
        undo = rest;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (const std::string& dev : mounted) {
            int fd;
            while ((fd = open(dev.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC)) < 0 && errno == EBUSY &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fd >= 0) close(fd);
        }
        mounted.clear();
    }

  private:
    struct Unshared {
        pid_t pid;
        std::string tag;
    };
    static void stop(const Unshared& u) {
        sh("touch " + u.tag + ".stop");
        int ws = 0;
        waitpid(u.pid, &ws, 0);
    }

    std::vector<std::string> undo;
    std::vector<Unshared> unshared;
    std::vector<std::string> mounted;
};
