// What a machine folder keeps between its servers, with the core driven directly: a machine is
// saved and the next core of the folder loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <ras.h>
#include <winreg.h>
#include <winsvc.h>
#include "common/temp_folder.h"
#include "core_fixture.h"
#include "machine/server/state.h"
#include "machine/wire/config.h"
#include "machine/wire/devices.h"
#include "machine/wire/ras.h"
#include "machine/wire/services.h"

namespace {

using sim::wire::DevicesOp;
using sim::wire::RasOp;
using sim::wire::RegistryOp;

const std::wstring kKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Modem\\Options";

// One life of the machine: the shared core fixture and its control client, which joins at the
// first request (a core loads only before it serves).
struct Machine : CoreTest {
    void TestBody() override {}
    using CoreTest::core_;
    using CoreTest::lastBody_;
    using CoreTest::spawner_;
    sim::server::ClientId client = 0;

    std::optional<std::uint32_t> Ask(Kind kind, const Writer& w) {
        if (client == 0) client = Client(sim::wire::Role::Control);
        return Request(client, kind, w);
    }
    template <class Operation>
    std::optional<std::uint32_t> Op(Kind kind, Operation op, const Writer& fields) {
        return Ask(kind, Writer().U16(static_cast<std::uint16_t>(op)).Raw(fields.Bytes()));
    }
    void SetValue(const std::wstring& text) {
        Writer w;
        w.Text(kKey).Text(L"Port").U32(REG_SZ).Blob(std::string(
            reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(Op(Kind::Registry, RegistryOp::SetValue, w), 0u);
    }
    // The value SetValue wrote, or "missing".
    std::wstring Value() {
        EXPECT_EQ(Op(Kind::Registry, RegistryOp::GetValue,
                     Writer().Text(kKey).Text(L"Port").U32(0).Blob("")),
                  0u);
        if (lastBody_.size() < 9 || lastBody_[0] == 0) return L"missing";
        std::wstring text((lastBody_.size() - 9) / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), lastBody_.data() + 9, text.size() * sizeof(wchar_t));
        return text.c_str();
    }
};

// What a machine that has never served keeps.
std::string FreshState() {
    return Machine().core_.KeptState();
}

class StateCoreTest : public ::testing::Test {
protected:
    TempFolder temp_{"machine-state-test"};
    const std::string folder_ = temp_.path();
};

// The devices come back installed, not present (the modem is plugged in again or not); a
// disabled one stays disabled, a problem of the last run is gone. A service that ran is loaded
// stopped, and loading starts none.
TEST_F(StateCoreTest, TheNextServerGetsTheRegistryServicesPhoneBookDevicesAndConfiguration) {
    Machine first;
    first.core_.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
    sim::Config config;
    config.userName = L"alice";
    ASSERT_EQ(first.Ask(Kind::Configure, Writer().Raw(sim::wire::EncodeConfig(config))), 0u);
    first.SetValue(L"COM7");
    Writer create;
    sim::wire::PutConfig(create, {L"Svc", L"", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, 1,
                                  L"\"C:\\Ulvane.exe\""});
    ASSERT_EQ(first.Ask(Kind::ScCreate, create), 0u);
    EXPECT_EQ(first.Ask(Kind::ScStart, Writer().Text(L"Svc")), std::nullopt);
    ASSERT_EQ(first.spawner_.specs.size(), 1u);
    RASENTRYW entry{};
    entry.dwSize = sizeof entry;
    wcscpy(entry.szLocalPhoneNumber, L"*99#");
    Writer setEntry;
    setEntry.Text(L"").Text(L"Work");
    sim::wire::WriteEntry(setEntry, sim::RasEntryRecord{entry, sizeof entry});
    ASSERT_EQ(first.Op(Kind::Ras, RasOp::SetEntry, setEntry), 0u);
    Writer plug;
    sim::wire::WriteModemOptions(plug, sim::ModemOptions{});
    ASSERT_EQ(first.Op(Kind::Devices, DevicesOp::PlugModem, plug), 0u);
    sim::SimModem ids{sim::ModemOptions{}};
    ASSERT_EQ(first.Op(Kind::Devices, DevicesOp::SetEnabled,
                       Writer().Text(ids.CdromInstanceId()).U8(0).U8(1)),
              0u);
    ASSERT_EQ(
        first.Op(Kind::Devices, DevicesOp::SetProblem, Writer().Text(ids.UsbInstanceId()).U32(10)),
        0u);
    ASSERT_EQ(sim::server::SaveMachineState(folder_, first.core_), "");

    Machine next;
    next.core_.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
    ASSERT_EQ(sim::server::LoadMachineState(folder_, next.core_), "");
    EXPECT_EQ(next.core_.KeptState(), first.core_.KeptState());
    EXPECT_EQ(next.Value(), L"COM7");
    ASSERT_EQ(next.Op(Kind::Ras, RasOp::GetEntry, Writer().Text(L"").Text(L"WORK")), 0u);
    sim::RasEntryRecord got;
    sim::wire::Reader entryReader(next.lastBody_);
    ASSERT_TRUE(sim::wire::ReadEntry(entryReader, got));
    EXPECT_EQ(std::wstring(got.entry.szLocalPhoneNumber), L"*99#");
    ASSERT_EQ(next.Op(Kind::Devices, DevicesOp::Tree, Writer()), 0u);
    std::vector<sim::DeviceNode> nodes;
    sim::wire::Reader treeReader(next.lastBody_);
    ASSERT_TRUE(sim::wire::ReadNodes(treeReader, nodes, nullptr));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].spec.instanceId, ids.UsbInstanceId());
    EXPECT_EQ(nodes[1].spec.instanceId, ids.CdromInstanceId());
    EXPECT_EQ(nodes[1].parent, nodes[0].devInst);
    EXPECT_FALSE(nodes[0].present || nodes[1].present);
    EXPECT_TRUE(nodes[1].disabledGlobal);
    EXPECT_EQ(nodes[0].problem, 0u);
    ASSERT_EQ(next.Ask(Kind::ScQuery, Writer().Text(L"svc")), 0u);
    SERVICE_STATUS_PROCESS status{};
    sim::wire::Reader statusReader(next.lastBody_);
    ASSERT_TRUE(sim::wire::GetStatus(statusReader, status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(status.dwProcessId, 0u);
    EXPECT_TRUE(next.spawner_.specs.empty());
}

TEST_F(StateCoreTest, ADamagedStateFileIsRefusedWholeAndTheMachineStartsFresh) {
    Machine first;
    first.SetValue(L"COM7");
    const std::string good = sim::server::EncodeMachineState(first.core_);
    std::string flipped = good, version = good;
    flipped[flipped.size() - 3] ^= 0x01;
    version[8] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "not a machine's state"},
        {"another file", "[Options]\nPort=COM7\n", "not a machine's state"},
        {"cut short", good.substr(0, good.size() - 1), "cut short"},
        {"cut in its header", good.substr(0, 12), "cut short"},
        {"a byte changed", flipped, "hash does not match"},
        {"an unknown version", version, "version 2"},
        {"bytes past its end", good + "x", "past its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sim::server::StatePath(folder_);
        std::ofstream(path, std::ios::binary) << c.bytes;
        Machine next;
        std::string line = sim::server::LoadMachineState(folder_, next.core_);
        EXPECT_NE(line.find("refused"), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_EQ(next.core_.KeptState(), FreshState());
        // The file is kept aside, as it was.
        EXPECT_FALSE(std::filesystem::exists(path));
        std::ifstream kept(path + ".refused", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes);
    }
}

TEST_F(StateCoreTest, AStateWhoseLastPartIsDamagedLoadsNothingOfItsFirstParts) {
    Machine first;
    first.SetValue(L"COM7");
    std::string payload = first.core_.KeptState();
    Machine next;
    std::string why;
    EXPECT_FALSE(next.core_.RestoreKeptState(payload.substr(0, payload.size() - 1), &why));
    EXPECT_EQ(why, "its devices are damaged");
    EXPECT_EQ(next.core_.KeptState(), FreshState());
    EXPECT_EQ(next.Value(), L"missing");
}

TEST_F(StateCoreTest, ASaveThatDoesNotFinishLeavesThePreviousStateLoadable) {
    Machine first;
    first.SetValue(L"COM7");
    ASSERT_EQ(sim::server::SaveMachineState(folder_, first.core_), "");
    first.SetValue(L"COM9");
    // A server killed while it wrote the new file left part of it.
    const std::string temp = sim::server::StatePath(folder_) + ".new";
    const std::string bytes = sim::server::EncodeMachineState(first.core_);
    std::ofstream(temp, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Machine afterKill;
    ASSERT_EQ(sim::server::LoadMachineState(folder_, afterKill.core_), "");
    EXPECT_EQ(afterKill.Value(), L"COM7");
    // A save whose new file cannot be written says so and leaves the state saved before.
    std::filesystem::remove(temp);
    std::filesystem::create_directory(temp);
    EXPECT_NE(sim::server::SaveMachineState(folder_, first.core_).find("could not be saved"),
              std::string::npos);
    Machine afterFailure;
    ASSERT_EQ(sim::server::LoadMachineState(folder_, afterFailure.core_), "");
    EXPECT_EQ(afterFailure.Value(), L"COM7");
}

}  // namespace
