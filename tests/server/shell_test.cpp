// Programs typed at a shell: each joins the machine server of its folder, starting one when none
// runs there; the server lives apart from the shell and waits for the next command.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/temp_folder.h"
#include "machine/control/server_client.h"
#include "machine/wire/wire.h"

namespace {

using sim::control::ServerClient;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = root_ + "/m";
        // Long enough that no step of a test outlasts it; the test stops the server itself.
        setenv("MODEM_SERVER_LINGER_MS", "60000", 1);
        unsetenv("MODEM_PID");
    }
    void TearDown() override {
        if (auto server = ServerClient::Connect(folder_)) server->Stop();
    }

    // A command as a shell runs it: a job of its own (a process group), MODEM_MACHINE naming the
    // folder, its standard output and error into a pipe that this end reads.
    struct Job {
        pid_t pid = -1;
        int output = -1;
    };
    Job Launch(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        std::string machineVar = "MODEM_MACHINE=" + folder_;
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            putenv(machineVar.data());
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        return {pid, pipeFds[0]};
    }
    // Waits for the job's end (its output fits the pipe): what it wrote, or nullopt when the
    // output has not ended with it (another process still holds it).
    static std::optional<std::string> OutputAtEnd(const Job& job, int* exitCode = nullptr) {
        int status = 0;
        waitpid(job.pid, &status, 0);
        if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        fcntl(job.output, F_SETFL, O_NONBLOCK);
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = read(job.output, buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        close(job.output);
        return n == 0 ? std::optional(all) : std::nullopt;
    }
    // The host pid of the process that serves the folder's socket, or -1.
    int ServerPid() const {
        int fd = sim::wire::ConnectToFolder(folder_);
        if (fd < 0) return -1;
        ucred peer{};
        socklen_t size = sizeof peer;
        int rc = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size);
        close(fd);
        return rc == 0 ? peer.pid : -1;
    }

    TempFolder temp_{"machine-shell-test"};
    const std::string root_ = temp_.path();
    std::string folder_;
};

const std::wstring kService = L"REriz Avadovi";
constexpr std::uint32_t kRunning = 4;

// Processor time (user and system) the host process has used so far, in clock ticks: fields 14
// and 15 of its stat, the third being the first after the command's closing parenthesis.
long ProcessorTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {}), field;
    std::istringstream rest(all.substr(all.rfind(')') + 1));
    long user = -1, system = 0;
    for (int i = 3; i < 14; ++i) rest >> field;
    rest >> user >> system;
    return user + system;
}

TEST_F(ShellTest, CtrlCEndsTheProgramThatStartedTheServerButNotTheServer) {
    Job job = Launch(MODEM_STAND_IN_PROGRAM, {"hold", "held", "never set"});
    // It has joined the server once it has said so on its own output.
    char said[8] = {};
    ASSERT_EQ(read(job.output, said, sizeof said), 8);
    EXPECT_EQ(std::string(said, 8), "running\n");
    ASSERT_EQ(kill(-job.pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(job.pid, &status, 0), job.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    close(job.output);
    int serverPid = ServerPid();
    ASSERT_GT(serverPid, 0);
    EXPECT_EQ(getsid(serverPid), serverPid);
    auto server = ServerClient::Connect(folder_);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->Ping());
}

// A command's output ends with it while the server and the service it started run on; the next
// command's output is its own, captured whole; then the machine idles.
TEST_F(ShellTest, AnIdleMachineWithItsServiceRunningUsesNoMeasurableProcessorTime) {
    int code = -1;
    ASSERT_TRUE(OutputAtEnd(Launch(MODEM_ULVANE_PROGRAM, {"-Register"}), &code).has_value());
    EXPECT_EQ(code, 0);
    int serverPid = ServerPid(), servicePid = -1;
    {
        auto server = ServerClient::Connect(folder_);
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->WaitForServiceState(kService, kRunning));
        EXPECT_EQ(
            OutputAtEnd(Launch(MODEM_STAND_IN_PROGRAM, {"regget", "SOFTWARE\\Modem", "Port"})),
            "missing\n");
        auto service = server->QueryService(kService);
        ASSERT_TRUE(service.has_value());
        for (const auto& p : server->Processes())
            if (p.pid == service->pid) servicePid = p.hostPid;
    }
    ASSERT_GT(serverPid, 0);
    ASSERT_GT(servicePid, 0);
    long before = ProcessorTicks(serverPid) + ProcessorTicks(servicePid);
    // Ten seconds of the host's time: the machine's own clock is the host's.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long used = ProcessorTicks(serverPid) + ProcessorTicks(servicePid) - before;
    // Under 1% of a processor.
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) * 10 / 100);
}

// The server ends a moment after the last command; the next command's server has what the last
// one kept: the service registered before is there to start.
TEST_F(ShellTest, AServiceRegisteredAndStoppedStartsAfterTheServerHasEnded) {
    setenv("MODEM_SERVER_LINGER_MS", "300", 1);
    int code = -1;
    ASSERT_TRUE(OutputAtEnd(Launch(MODEM_ULVANE_PROGRAM, {"-Register"}), &code).has_value());
    EXPECT_EQ(code, 0);
    const int first = ServerPid();
    ASSERT_GT(first, 0);
    auto stopped = OutputAtEnd(Launch(MODEM_ULVANE_PROGRAM, {"-Stop"}), &code);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(code, 0) << *stopped;
    // The pause: longer than the server's wait, until its process has gone.
    int gone = static_cast<int>(syscall(SYS_pidfd_open, first, 0));
    ASSERT_GE(gone, 0);
    pollfd ended{gone, POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 30000), 1);
    close(gone);
    auto started = OutputAtEnd(Launch(MODEM_ULVANE_PROGRAM, {"-Start"}), &code);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->find("FAILED"), std::string::npos) << *started;
    EXPECT_NE(ServerPid(), first);
    auto server = ServerClient::Connect(folder_);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->WaitForServiceState(kService, kRunning));
}

TEST_F(ShellTest, EightProgramsStartedAtOnceOnAFreshFolderAllJoinItsOneServer) {
    for (int round = 0; round < 3; ++round) {
        folder_ = root_ + "/m" + std::to_string(round);
        std::vector<Job> jobs;
        for (int i = 0; i < 8; ++i) jobs.push_back(Launch(MODEM_STAND_IN_PROGRAM, {"exit", "0"}));
        for (const Job& job : jobs) EXPECT_EQ(OutputAtEnd(job), "");
        auto server = ServerClient::Connect(folder_);
        ASSERT_NE(server, nullptr);
        int listed = 0;
        for (const auto& p : server->Processes()) listed += p.image.ends_with(L"StandInApp.exe");
        EXPECT_EQ(listed, 8) << "round " << round;
        server->Stop();
    }
}

TEST_F(ShellTest, AProgramThatCannotReachAServerPrintsItsConsoleAndSaysWhy) {
    folder_ = root_ + "/" + std::string(120, 'f');
    auto out = OutputAtEnd(Launch(MODEM_STAND_IN_PROGRAM, {"regget", "SOFTWARE\\Modem", "Port"}));
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find("its socket path is too long"), std::string::npos) << *out;
    EXPECT_NE(out->find("missing\n"), std::string::npos) << *out;
}

}  // namespace
