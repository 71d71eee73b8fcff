// What the machine server keeps is bounded, and nothing it sends is longer than a frame: each
// store grown past its bound still lists in one answer that the asking client reads whole.
#include <cctype>

#include <winreg.h>
#include <winsvc.h>
#include "core_fixture.h"
#include "machine/wire/ras.h"
#include "machine/wire/services.h"

namespace {

using sim::server::ClientId;
using sim::wire::RasOp;
using sim::wire::RegistryOp;

// A text of `n` characters past the basic plane: two UTF-16 units each on the wire.
std::wstring Wide(std::size_t n) {
    return std::wstring(n, static_cast<wchar_t>(0x1F600));
}

class BoundsTest : public CoreTest {
public:
    // The table's rows grow the stores through these.
    using CoreTest::core_;
    using CoreTest::Request;

protected:
    void SetUp() override {
        core_.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
        core_.RegisterProgram(L"App.exe", L"/host/App");
        control_ = Client(sim::wire::Role::Control);
        program_ = Client(sim::wire::Role::Program);
        sim::wire::Reader(lastBody_).U32(programPid_);
    }
public:
    // The same request `count` times, in batches; what the server answers is let go.
    void Flood(ClientId c, Kind kind, const Writer& w, std::size_t count) {
        sim::wire::Frame f;
        f.kind = kind;
        f.payload = w.Bytes();
        const std::string one = sim::wire::Encode(f);
        for (std::size_t done = 0; done < count;) {
            std::string batch;
            for (std::size_t i = 0; i < 4096 && done < count; ++i, ++done) batch += one;
            core_.Receive(c, batch.data(), batch.size());
            core_.TakeOutput(c);
        }
    }
    Writer Ras(RasOp op) {
        Writer w;
        w.U16(static_cast<std::uint16_t>(op));
        return w;
    }
    // A registry request; the data of a list's is the first name's index.
    Writer Registry(RegistryOp op, const std::wstring& name, std::uint32_t type,
                    std::uint32_t first = 0) {
        Writer w;
        w.U16(static_cast<std::uint16_t>(op)).Text(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Big");
        w.Text(name).U32(type).Blob(Writer().U32(first).Bytes());
        return w;
    }
    // A service started and connected: its launch, for its status reports from `svc_`.
    std::uint32_t ServiceRunning() {
        Writer create;
        create.Text(L"Svc").Text(L"").U32(0x10).U32(3).U32(1);
        create.Text(L"\"C:\\Program Files\\Modem\\Ulvane.exe\"");
        sim::wire::PutNames(create, {});
        create.Text(L"");
        EXPECT_EQ(Request(control_, Kind::ScCreate, create), 0u);
        EXPECT_EQ(Request(control_, Kind::ScStart, Writer().Text(L"Svc")), std::nullopt);
        EXPECT_EQ(Request(control_, Kind::ScQuery, Writer().Text(L"Svc")), 0u);
        SERVICE_STATUS_PROCESS s{};
        sim::wire::Reader r(lastBody_);
        sim::wire::GetStatus(r, s);
        svc_ = Joined({s.dwProcessId, 500, 0});
        EXPECT_EQ(Request(svc_, Kind::ScConnect, Writer().Text(L"Svc")), 0u);
        std::uint32_t launch = 0;
        sim::wire::Reader(lastBody_).U32(launch);
        return launch;
    }

    ClientId control_ = 0, program_ = 0, svc_ = 0;
    std::uint32_t programPid_ = 0;
};

struct Store {
    const char* what;
    void (*grow)(BoundsTest&);
    Kind ask;
    Writer (*question)(BoundsTest&);
};

class StoreBoundTest : public BoundsTest, public ::testing::WithParamInterface<Store> {};

TEST_P(StoreBoundTest, GrownPastItsBoundItStillListsInOneFrame) {
    const Store& s = GetParam();
    s.grow(*this);
    // The answer arrives whole (a frame past the limit breaks the client's stream), with the list
    // in it, and the client goes on being served.
    EXPECT_EQ(Request(control_, s.ask, s.question(*this)), 0u) << s.what;
    EXPECT_LE(lastBody_.size(), sim::wire::kMaxReplyBody) << s.what;
    EXPECT_EQ(Request(control_, Kind::Ping, Writer()), 0u) << s.what;
    EXPECT_TRUE(core_.ClientsToDrop().empty()) << s.what;
}

Writer Nothing(BoundsTest&) {
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Server, StoreBoundTest,
    ::testing::Values(
        Store{"window titles",
              [](BoundsTest& t) {
                  auto& s = t;
                  for (std::uint64_t hwnd : {0x10, 0x20})
                      s.Request(s.program_, Kind::WindowAdded,
                                Writer().U64(hwnd).U32(1).Text(L"C").Text(Wide(200000)).U8(1));
              },
              Kind::Windows, Nothing},
        Store{"the window list",
              [](BoundsTest& t) {
                  auto& s = t;
                  for (std::uint64_t hwnd = 1; hwnd <= 3000; ++hwnd)
                      s.Request(s.program_, Kind::WindowAdded,
                                Writer().U64(hwnd).U32(1).Text(L"C").Text(Wide(100)).U8(1));
              },
              Kind::Windows, Nothing},
        Store{"message box texts",
              [](BoundsTest& t) {
                  auto& s = t;
                  s.Flood(s.program_, Kind::ShowBox,
                          Writer().Text(L"c").Text(Wide(200000)).U32(0).U64(0), 3);
              },
              Kind::BoxJournal, Nothing},
        Store{"the message box journal",
              [](BoundsTest& t) {
                  auto& s = t;
                  s.Flood(s.program_, Kind::ShowBox,
                          Writer().Text(L"c").Text(Wide(300)).U32(0).U64(0), 2000);
              },
              Kind::BoxJournal, Nothing},
        Store{"console and debugger journals",
              [](BoundsTest& t) {
                  auto& s = t;
                  s.Flood(s.program_, Kind::JournalAppend, Writer().U8(1).Text(Wide(130000)), 2);
                  s.Flood(s.program_, Kind::JournalAppend, Writer().U8(2).Text(Wide(600)), 600);
              },
              Kind::Journal,
              [](BoundsTest& t) {
                  return Writer().U32(t.programPid_);
              }},
        Store{"tray tips",
              [](BoundsTest& t) {
                  auto& s = t;
                  for (std::uint32_t id = 1; id <= 4; ++id)
                      s.Request(s.program_, Kind::TrayIconSet,
                                Writer().U64(0x10).U32(id).U8(1).Text(Wide(100000)).U8(0).Text(
                                    L"").Text(L""));
              },
              Kind::TrayIcons, Nothing},
        Store{"records of ended processes",
              [](BoundsTest& t) {
                  auto& s = t;
                  for (int i = 0; i < 2000; ++i) {
                      ClientId c = s.core_.Connect();
                      s.Request(c, Kind::Hello, Writer().U16(1).U32(7).U32(0).Text(Wide(200)));
                      s.core_.Disconnect(c);
                  }
              },
              Kind::Processes, Nothing},
        Store{"a service's states",
              [](BoundsTest& t) {
                  auto& s = t;
                  SERVICE_STATUS_PROCESS status{};
                  status.dwServiceType = 0x10;
                  status.dwCurrentState = SERVICE_START_PENDING;
                  Writer w;
                  w.U32(s.ServiceRunning());
                  sim::wire::PutStatus(w, status);
                  s.Flood(s.svc_, Kind::ScSetStatus, w, 270000);
              },
              Kind::ScInfo, [](BoundsTest&) { return Writer().Text(L"Svc"); }},
        Store{"the dial journal",
              [](BoundsTest& t) {
                  auto& s = t;
                  RASENTRYW entry{};
                  entry.dwSize = sizeof entry;
                  Writer w = s.Ras(RasOp::SetEntry);
                  w.Text(L"").Text(L"Work");
                  sim::wire::WriteEntry(w, sim::RasEntryRecord{entry, sizeof entry});
                  s.Request(s.program_, Kind::Ras, w);
                  sim::DialRecord d;
                  d.entryName = L"Work";
                  d.userName = Wide(300);
                  Writer dial = s.Ras(RasOp::Dial);
                  sim::wire::WriteDialRecord(dial, d);
                  s.Flood(s.program_, Kind::Ras, dial, 3000);
              },
              Kind::Ras,
              [](BoundsTest& t) { return t.Ras(RasOp::Journal); }},
        Store{"registry value names at their limit",
              [](BoundsTest& t) {
                  auto& s = t;
                  s.Request(s.control_, Kind::Registry, s.Registry(RegistryOp::CreateKey, L"", 0));
                  for (wchar_t c = L'a'; c < L'a' + 40; ++c)
                      s.Request(s.control_, Kind::Registry,
                                s.Registry(RegistryOp::SetValue, std::wstring(16383, c), REG_SZ));
              },
              Kind::Registry,
              [](BoundsTest& t) {
                  return t.Registry(RegistryOp::ValueNames, L"", 0);
              }}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
        return name;
    });

TEST_F(BoundsTest, ValueNamesTooManyForOneFrameComeInParts) {
    Request(control_, Kind::Registry, Registry(RegistryOp::CreateKey, L"", 0));
    for (wchar_t c = L'a'; c < L'a' + 40; ++c)
        ASSERT_EQ(Request(control_, Kind::Registry,
                          Registry(RegistryOp::SetValue, std::wstring(16383, c), REG_SZ)),
                  0u);
    // A name past the limit is refused.
    ASSERT_EQ(Request(control_, Kind::Registry,
                      Registry(RegistryOp::SetValue, std::wstring(16384, L'z'), REG_SZ)),
              0u);
    EXPECT_EQ(lastBody_, std::string(1, '\0'));
    std::vector<std::wstring> names;
    for (int parts = 1;; ++parts) {
        ASSERT_EQ(Request(control_, Kind::Registry,
                          Registry(RegistryOp::ValueNames, L"", REG_SZ,
                                   static_cast<std::uint32_t>(names.size()))),
                  0u);
        sim::wire::Reader r(lastBody_);
        std::uint32_t count = 0;
        bool cut = false;
        ASSERT_TRUE(sim::wire::ReadCount(r, count, &cut));
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(r.Text(names.emplace_back()));
        if (!cut) {
            EXPECT_GT(parts, 1);
            break;
        }
    }
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.back(), std::wstring(16383, L'a' + 39));
}

TEST_F(BoundsTest, EndedProcessesNobodyHoldsGoOldestFirstAndAHeldOneStays) {
    auto held = Spawn(control_, L"App.exe");
    auto loose = Spawn(control_, L"App.exe");
    ASSERT_TRUE(held && loose);
    EXPECT_EQ(Request(control_, Kind::Close, Writer().U32(loose->handle)), 0u);
    core_.HostProcessEnded(static_cast<int>(held->hostPid), 3);
    core_.HostProcessEnded(static_cast<int>(loose->hostPid), 4);
    auto listed = [&](std::uint32_t wanted) {
        EXPECT_EQ(Request(control_, Kind::Processes, Writer()), 0u);
        sim::wire::Reader r(lastBody_);
        std::uint32_t count = 0, pid = 0, host = 0, code = 0;
        std::wstring image, commandLine, user;
        std::uint8_t running = 0;
        sim::wire::ReadCount(r, count);
        for (std::uint32_t i = 0; i < count && r.Ok(); ++i) {
            r.U32(pid), r.U32(host), r.Text(image), r.Text(commandLine), r.Text(user);
            r.U8(running), r.U32(code);
            if (pid == wanted) return !running;
        }
        return false;
    };
    EXPECT_TRUE(listed(loose->pid));
    // Many programs started from a shell come and go after them.
    for (int i = 0; i < 300; ++i) {
        ClientId c = core_.Connect();
        Request(c, Kind::Hello, Writer().U16(1).U32(7).U32(0).Text(L"Tool.exe"));
        core_.Disconnect(c);
    }
    EXPECT_TRUE(listed(held->pid));
    EXPECT_FALSE(listed(loose->pid));
}

TEST_F(BoundsTest, AClientThatDoesNotReadIsServedOnlyAsItReadsAndDroppedPastTheLimit) {
    Request(program_, Kind::JournalAppend, Writer().U8(1).Text(std::wstring(100000, L'x')));
    // Forty asks for a 200 kB journal, none of the answers taken.
    sim::wire::Frame f;
    f.kind = Kind::Journal;
    f.payload = Writer().U32(programPid_).Bytes();
    std::string asks;
    for (int i = 0; i < 40; ++i) asks += sim::wire::Encode(f);
    ASSERT_TRUE(core_.Receive(control_, asks.data(), asks.size()));
    EXPECT_LE(core_.Output(control_).size(), sim::wire::kOutputPause + sim::wire::kMaxFrame);
    EXPECT_FALSE(core_.Reading(control_));
    // Taking what was sent serves the rest, as the bound allows.
    std::size_t answered = 0;
    while (!core_.Output(control_).empty()) {
        std::string_view out = core_.Output(control_);
        sim::wire::FrameBuffer in;
        in.Append(out.data(), out.size());
        while (in.Next()) ++answered;
        core_.Consume(control_, out.size());
    }
    EXPECT_EQ(answered, 40u);
    // Messages it does not ask for but never takes: past the limit it is to be dropped.
    Request(program_, Kind::WindowAdded, Writer().U64(0x10).U32(1).Text(L"C").Text(L"T").U8(1));
    std::string big(600000, 'b');
    Writer send;
    send.U64(0x10).U32(0x4A).U64(0).U64(0).U8(1).U64(0).Blob(big);
    for (int i = 0; i < 40; ++i) Flood(control_, Kind::SendWindow, send, 1);
    EXPECT_EQ(core_.ClientsToDrop(), std::vector<ClientId>{program_});
}

}  // namespace
