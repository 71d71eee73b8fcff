// A machine folder keeps what Windows keeps on disk from one server to the next, with the
// programs as processes of their own.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"

namespace {

const std::wstring kService = L"REriz Avadovi";
const std::wstring kUlvane = L"C:\\Program Files\\Modem\\Ulvane.exe";

class StateTest : public ServerTest {
protected:
    void RunUlvane(const std::wstring& option) {
        auto p = server_->StartProcess(kUlvane, L"\"" + kUlvane + L"\" " + option);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(server_->WaitForExit(p->pid), 0u);
    }
};

// The service a program registered is there for the next server, which starts nothing: it is
// stopped until a program starts it (ShellTest starts it from a shell after a server's end).
TEST_F(StateTest, TheServiceAndTheRegistryValueProgramsWroteAreThereForTheNextServer) {
    RunUlvane(L"-Register");
    ASSERT_TRUE(server_->WaitForServiceState(kService, 4 /* running */, 60000));
    RunUlvane(L"-Stop");
    auto set = Start(L"regset \"SOFTWARE\\Modem\" Port COM7", "set");
    ASSERT_EQ(server_->WaitForExit(set.pid), 0u);
    // The server ends by itself once its last client and program have gone.
    ASSERT_EQ(server_->LeaveAndWaitForServer(), 0);
    server_ = sim::control::ServerClient::StartServer(MODEM_SERVER_PROGRAM, folder_ + "/m");
    ASSERT_NE(server_, nullptr);
    ASSERT_TRUE(server_->RegisterProgram(L"App.exe", MODEM_STAND_IN_PROGRAM));
    auto service = server_->QueryService(kService);
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(service->state, 1u /* stopped */);
    auto get = Start(L"regget \"SOFTWARE\\Modem\" Port", "get");
    ASSERT_EQ(server_->WaitForExit(get.pid), 0u);
    EXPECT_EQ(Output("get"), "value COM7\n");
}

}  // namespace
