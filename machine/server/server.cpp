#include "machine/server/server.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine/server/core.h"
#include "machine/server/state.h"

extern char** environ;

namespace sim::server {

namespace {

// Starts host processes with posix_spawn and watches each through a process file descriptor.
class HostSpawner : public Spawner {
public:
    int Spawn(const SpawnSpec& spec) override {
        std::vector<std::string> args = {spec.executable};
        args.insert(args.end(), spec.args.begin(), spec.args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = spec.env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string item = *e;
            std::string name = item.substr(0, item.find('='));
            bool replaced = false;
            for (const auto& added : spec.env)
                if (added.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
            if (!replaced) env.push_back(item);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The output is a new file: nothing that exists there (a link included) is written.
        int out = -1;
        if (!spec.stdoutPath.empty()) {
            out = open(spec.stdoutPath.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (out < 0) return kOutputRefused;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, spec.executable.c_str(), &actions, nullptr, argv.data(),
                             envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (out >= 0) close(out);
        if (rc != 0) return kNotStarted;
        // A process the server cannot watch would never be seen to end: it is ended at once.
        int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return kNotWatched;
        }
        watched[fd] = pid;
        return pid;
    }
    void Kill(int hostPid) override {
        for (auto& [fd, pid] : watched)
            if (pid == hostPid) kill(pid, SIGKILL);
    }
    std::map<int, pid_t> watched;  // process fd -> host pid
};

int Listen(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return -1;
    }
    std::strcpy(addr.sun_path, path.c_str());
    unlink(path.c_str());
    mode_t old = umask(0177);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::int64_t SteadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The server's end, once it was asked to stop or waited in vain for a client: it takes no
// client any more, the programs it started end, and its clients are let go. The folder is the
// next server's once the process has exited (and the lock with it).
void EndServing(const std::string& folder, Core& core, HostSpawner& spawner,
                std::map<int, ClientId>& sockets, int listener, const std::string& socketPath) {
    // A stop ends the programs the server started.
    for (int pid : core.LiveHostProcesses()) kill(pid, SIGKILL);
    for (auto& [fd, pid] : spawner.watched) waitpid(pid, nullptr, 0);
    // What the machine keeps on disk is saved while the folder is still the server's.
    if (auto line = SaveMachineState(folder, core); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    unlink(socketPath.c_str());
    close(listener);
    for (auto& [fd, id] : sockets) close(fd);
    sockets.clear();
}

}  // namespace

int Serve(const Options& options) {
    std::signal(SIGPIPE, SIG_IGN);
    mkdir(options.folder.c_str(), 0700);
    struct stat st {};
    // The folder must be the user's own; only the user may enter it.
    if (stat(options.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        chmod(options.folder.c_str(), 0700) != 0)
        return 1;
    // One server per folder: the lock is held for the server's life on the open folder itself,
    // which no deleted or replaced file inside it can free.
    int lock = open(options.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) return 1;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) return 2;
    if (options.log) {
        int log = open((options.folder + "/server.log").c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
    }
    std::string socketPath = options.folder + "/server.sock";
    int listener = Listen(socketPath);
    if (listener < 0) return 1;

    HostSpawner spawner;
    Core core(options.folder, spawner, options.mode, options.speed);
    if (auto line = LoadMachineState(options.folder, core); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    for (const auto& [image, host] : options.programs) core.RegisterProgram(image, host);
    std::map<int, ClientId> sockets;  // fd -> client
    if (options.firstClientFd >= 0) {
        fcntl(options.firstClientFd, F_SETFD, FD_CLOEXEC);
        sockets[options.firstClientFd] = core.Connect();
    }
    auto drop = [&](int fd) {
        core.Disconnect(sockets.at(fd));
        sockets.erase(fd);
        close(fd);
    };
    // A client whose stream broke or whose unsent output grew past its bound is dropped.
    auto dropCutOff = [&] {
        for (ClientId id : core.ClientsToDrop())
            for (auto& [fd, client] : sockets)
                if (client == id) {
                    drop(fd);
                    break;
                }
    };
    // When the wait after the last client and process ends (-1: none begun).
    std::int64_t lingerEnd = -1;
    while (!core.StopAsked()) {
        if (!core.Finished())
            lingerEnd = -1;
        else if (lingerEnd < 0)
            lingerEnd = SteadyMs() + std::max(options.lingerMs, 0);
        else if (SteadyMs() >= lingerEnd)
            break;
        dropCutOff();
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        for (auto& [fd, id] : sockets) {
            // A client with too much unsent output is not read until it takes some.
            int events = (core.Reading(id) ? POLLIN : 0) | (core.Output(id).empty() ? 0 : POLLOUT);
            fds.push_back({fd, static_cast<short>(events), 0});
        }
        for (auto& [fd, pid] : spawner.watched) fds.push_back({fd, POLLIN, 0});
        int timeout = core.MillisecondsToNextDeadline();
        if (lingerEnd >= 0) {
            auto left = static_cast<int>(std::clamp<std::int64_t>(lingerEnd - SteadyMs(), 0, 60000));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        int rc = poll(fds.data(), fds.size(), timeout);
        if (rc < 0 && errno != EINTR) break;
        core.Tick();
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) sockets[fd] = core.Connect();
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            int fd = fds[i].fd;
            if (auto w = spawner.watched.find(fd); w != spawner.watched.end()) {
                if (!(fds[i].revents & POLLIN)) continue;
                int status = 0;
                pid_t pid = w->second;
                waitpid(pid, &status, 0);
                spawner.watched.erase(w);
                close(fd);
                core.HostProcessEnded(pid, WIFEXITED(status) ? WEXITSTATUS(status) : 1);
                continue;
            }
            if (!sockets.count(fd)) continue;
            if (fds[i].revents & POLLOUT) {
                std::string_view out = core.Output(sockets[fd]);
                ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) core.Consume(sockets[fd], static_cast<std::size_t>(n));
            }
            // A client gone while it was not being read: what it still sent is not served.
            if ((fds[i].revents & (POLLHUP | POLLERR)) && !core.Reading(sockets[fd])) {
                drop(fd);
                continue;
            }
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[65536];
                ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                // A client the core has let go (its process was terminated) is dropped too.
                if (n <= 0 || !core.Receive(sockets[fd], buf, static_cast<std::size_t>(n)))
                    drop(fd);
            }
        }
    }
    // The last answers (the stop's) go out before the server goes.
    for (auto& [fd, id] : sockets) wire::SendAll(fd, core.TakeOutput(id));
    EndServing(options.folder, core, spawner, sockets, listener, socketPath);
    return 0;
}

}  // namespace sim::server
