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

// One life of the machine: a core and its control client, which joins at the first request
// (a core loads only before it serves).
struct Machine {
    CountingSpawner spawner;
    sim::server::Core core{"/machine", spawner};
    sim::server::ClientId client = 0;
    std::uint32_t nextId = 0;
    std::string body;

    std::optional<std::uint32_t> Ask(Kind kind, const std::string& payload) {
        if (client == 0) {
            client = core.Connect();
            Writer hello;
            hello.U16(static_cast<std::uint16_t>(sim::wire::Role::Control)).U32(0).U32(0);
            Ask(Kind::Hello, hello.Text(L"control").Bytes());
        }
        sim::wire::Frame f{sim::wire::kVersion, kind, ++nextId, payload};
        std::string bytes = sim::wire::Encode(f);
        core.Receive(client, bytes.data(), bytes.size());
        std::string out = core.TakeOutput(client);
        sim::wire::FrameBuffer in;
        in.Append(out.data(), out.size());
        std::optional<std::uint32_t> status;
        while (auto answer = in.Next()) {
            if (answer->kind != Kind::Reply || answer->id != f.id) continue;
            status = 0;
            sim::wire::Reader(answer->payload).U32(*status);
            body = answer->payload.substr(4);
        }
        return status;
    }
    template <class Operation>
    std::optional<std::uint32_t> Op(Kind kind, Operation op, const Writer& fields) {
        return Ask(kind, Writer().U16(static_cast<std::uint16_t>(op)).Bytes() + fields.Bytes());
    }
    void SetValue(const std::wstring& text) {
        Writer w;
        w.Text(kKey).Text(L"Port").U32(REG_SZ).Blob(std::string(
            reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(Op(Kind::Registry, RegistryOp::SetValue, w), 0u);
    }
    // The value SetValue wrote, or "missing".
    std::wstring Value() {
        Writer w;
        w.Text(kKey).Text(L"Port").U32(0).Blob("");
        EXPECT_EQ(Op(Kind::Registry, RegistryOp::GetValue, w), 0u);
        if (body.size() < 9 || body[0] == 0) return L"missing";
        std::wstring text((body.size() - 9) / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), body.data() + 9, text.size() * sizeof(wchar_t));
        return text.c_str();
    }
};

// What a machine that has never served keeps.
std::string FreshState() {
    Machine fresh;
    return fresh.core.KeptState();
}

class StateCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/machine-state-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string folder_;
};

TEST_F(StateCoreTest, TheNextServerGetsTheRegistryServicesPhoneBookDevicesAndConfiguration) {
    Machine first;
    sim::Config config;
    config.userName = L"alice";
    ASSERT_EQ(first.Ask(Kind::Configure, sim::wire::EncodeConfig(config)), 0u);
    first.SetValue(L"COM7");
    sim::ServiceConfig service{L"Svc", L"", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, 1,
                               L"\"C:\\Ulvane.exe\""};
    Writer create;
    sim::wire::PutConfig(create, service);
    ASSERT_EQ(first.Ask(Kind::ScCreate, create.Bytes()), 0u);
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
    ASSERT_EQ(first.Op(Kind::Devices, DevicesOp::SetProblem,
                       Writer().Text(ids.UsbInstanceId()).U32(10)),
              0u);
    ASSERT_EQ(sim::server::SaveMachineState(folder_, first.core), "");

    Machine next;
    ASSERT_EQ(sim::server::LoadMachineState(folder_, next.core), "");
    EXPECT_EQ(next.core.KeptState(), first.core.KeptState());
    EXPECT_EQ(next.Value(), L"COM7");
    ASSERT_EQ(next.Op(Kind::Ras, RasOp::GetEntry, Writer().Text(L"").Text(L"WORK")), 0u);
    sim::RasEntryRecord got;
    sim::wire::Reader entryReader(next.body);
    ASSERT_TRUE(sim::wire::ReadEntry(entryReader, got));
    EXPECT_EQ(std::wstring(got.entry.szLocalPhoneNumber), L"*99#");
    // The devices are installed, not present (the modem is plugged in again or not); a disabled
    // one stays disabled, a problem of the last run is gone.
    ASSERT_EQ(next.Op(Kind::Devices, DevicesOp::Tree, Writer()), 0u);
    std::vector<sim::DeviceNode> nodes;
    sim::wire::Reader treeReader(next.body);
    ASSERT_TRUE(sim::wire::ReadNodes(treeReader, nodes, nullptr));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].spec.instanceId, ids.UsbInstanceId());
    EXPECT_EQ(nodes[1].spec.instanceId, ids.CdromInstanceId());
    EXPECT_EQ(nodes[1].parent, nodes[0].devInst);
    EXPECT_FALSE(nodes[0].present || nodes[1].present);
    EXPECT_TRUE(nodes[1].disabledGlobal);
    EXPECT_EQ(nodes[0].problem, 0u);
}

TEST_F(StateCoreTest, ALoadedServiceIsStoppedAndAServerStartStartsNone) {
    Machine first;
    first.core.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
    Writer create;
    sim::wire::PutConfig(create, {L"Svc", L"", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, 1,
                                  L"\"C:\\Ulvane.exe\""});
    ASSERT_EQ(first.Ask(Kind::ScCreate, create.Bytes()), 0u);
    EXPECT_EQ(first.Ask(Kind::ScStart, Writer().Text(L"Svc").Bytes()), std::nullopt);
    ASSERT_EQ(first.spawner.specs.size(), 1u);
    ASSERT_EQ(sim::server::SaveMachineState(folder_, first.core), "");

    Machine next;
    next.core.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
    ASSERT_EQ(sim::server::LoadMachineState(folder_, next.core), "");
    ASSERT_EQ(next.Ask(Kind::ScQuery, Writer().Text(L"svc").Bytes()), 0u);
    SERVICE_STATUS_PROCESS status{};
    sim::wire::Reader r(next.body);
    ASSERT_TRUE(sim::wire::GetStatus(r, status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(status.dwProcessId, 0u);
    EXPECT_TRUE(next.spawner.specs.empty());
}

TEST_F(StateCoreTest, ADamagedStateFileIsRefusedWholeAndTheMachineStartsFresh) {
    Machine first;
    first.SetValue(L"COM7");
    const std::string good = sim::server::EncodeMachineState(first.core);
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
        Write(path, c.bytes);
        Machine next;
        std::string line = sim::server::LoadMachineState(folder_, next.core);
        EXPECT_NE(line.find("refused"), std::string::npos) << line;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_EQ(next.core.KeptState(), FreshState());
        // The file is kept aside, as it was.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(Read(path + ".refused"), c.bytes);
    }
}

TEST_F(StateCoreTest, AStateWhoseLastPartIsDamagedLoadsNothingOfItsFirstParts) {
    Machine first;
    first.SetValue(L"COM7");
    std::string payload = first.core.KeptState();
    Machine next;
    std::string why;
    EXPECT_FALSE(next.core.RestoreKeptState(payload.substr(0, payload.size() - 1), &why));
    EXPECT_EQ(why, "its devices are damaged");
    EXPECT_EQ(next.core.KeptState(), FreshState());
    EXPECT_EQ(next.Value(), L"missing");
}

TEST_F(StateCoreTest, ASaveThatDoesNotFinishLeavesThePreviousStateLoadable) {
    Machine first;
    first.SetValue(L"COM7");
    ASSERT_EQ(sim::server::SaveMachineState(folder_, first.core), "");
    first.SetValue(L"COM9");
    // A server killed while it wrote the new file left part of it.
    const std::string temp = sim::server::StatePath(folder_) + ".new";
    const std::string bytes = sim::server::EncodeMachineState(first.core);
    Write(temp, bytes.substr(0, bytes.size() / 2));
    Machine afterKill;
    ASSERT_EQ(sim::server::LoadMachineState(folder_, afterKill.core), "");
    EXPECT_EQ(afterKill.Value(), L"COM7");
    // A save whose new file cannot be written says so and leaves the state saved before.
    std::filesystem::remove(temp);
    std::filesystem::create_directory(temp);
    EXPECT_NE(sim::server::SaveMachineState(folder_, first.core).find("could not be saved"),
              std::string::npos);
    Machine afterFailure;
    ASSERT_EQ(sim::server::LoadMachineState(folder_, afterFailure.core), "");
    EXPECT_EQ(afterFailure.Value(), L"COM7");
}

}  // namespace
