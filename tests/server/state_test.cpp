// A machine folder keeps what Windows keeps on disk from one server to the next, with the
// programs as processes of their own.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"

namespace {

constexpr std::uint32_t kRunning = 4;
const std::wstring kService = L"REriz Avadovi";
const std::wstring kUlvane = L"C:\\Program Files\\Modem\\Ulvane.exe";

class StateTest : public ServerTest {
protected:
    // A new server for the folder once the last has ended.
    void NextServer() {
        server_ = sim::control::ServerClient::StartServer(MODEM_SERVER_PROGRAM, folder_ + "/m");
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(server_->RegisterProgram(L"App.exe", MODEM_STAND_IN_PROGRAM));
    }
    // Runs "Ulvane <option>" to its end; what it told the debugger.
    std::wstring RunUlvane(const std::wstring& option) {
        auto p = server_->StartProcess(kUlvane, L"\"" + kUlvane + L"\" " + option);
        EXPECT_TRUE(p.has_value());
        if (!p) return L"";
        EXPECT_TRUE(server_->WaitForExit(p->pid).has_value());
        std::wstring said;
        if (auto journal = server_->ReadJournal(p->pid))
            for (const auto& line : journal->debug) said += line;
        return said;
    }
};

TEST_F(StateTest, UlvaneStartsTheServiceItRegisteredBeforeTheServerEnded) {
    RunUlvane(L"-Register");
    ASSERT_TRUE(server_->WaitForServiceState(kService, kRunning, 60000));
    RunUlvane(L"-Stop");
    ASSERT_TRUE(server_->Stop());
    NextServer();
    // The server's start started nothing.
    auto before = server_->QueryService(kService);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->state, 1u);
    std::wstring said = RunUlvane(L"-Start");
    EXPECT_EQ(said.find(L"FAILED"), std::wstring::npos) << std::string(said.begin(), said.end());
    EXPECT_TRUE(server_->WaitForServiceState(kService, kRunning, 60000));
}

TEST_F(StateTest, ARegistryValueAProgramWroteIsThereForTheNextServer) {
    auto set = Start(L"regset \"SOFTWARE\\Modem\" Port COM7", "set");
    ASSERT_EQ(server_->WaitForExit(set.pid), 0u);
    // The server ends by itself once its last client and program have gone.
    ASSERT_EQ(server_->LeaveAndWaitForServer(), 0);
    NextServer();
    auto get = Start(L"regget \"SOFTWARE\\Modem\" Port", "get");
    ASSERT_EQ(server_->WaitForExit(get.pid), 0u);
    EXPECT_EQ(Output("get"), "value COM7\n");
}

}  // namespace
