// What the machine server keeps is bounded, and nothing it sends is longer than a frame: each
// store grown past its bound still lists in one answer that the asking client reads whole.
#include <set>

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
    using CoreTest::core_;
    using CoreTest::Request;
    void SetUp() override {
        core_.RegisterProgram(L"Ulvane.exe", L"/host/Ulvane");
        core_.RegisterProgram(L"App.exe", L"/host/App");
        control_ = Client(sim::wire::Role::Control);
        program_ = Client(sim::wire::Role::Program);
        sim::wire::Reader(lastBody_).U32(programPid_);
    }
    // The program's window `n`: a program speaks only of windows of its own range.
    std::uint64_t Own(std::uint64_t n) const {
        return sim::wire::WindowHandleBase(programPid_) + n;
    }
    // The same request `count` times, in batches; what the server answers is let go.
    void Flood(ClientId c, Kind kind, const Writer& w, std::size_t count = 1) {
        sim::wire::Frame f;
        f.kind = kind;
        f.payload = w.Bytes();
        const std::string one = sim::wire::Encode(f);
        for (std::size_t done = 0; done < count; core_.TakeOutput(c)) {
            std::string batch;
            for (std::size_t i = 0; i < 4096 && done < count; ++i, ++done) batch += one;
            core_.Receive(c, batch.data(), batch.size());
        }
    }
    static Writer Ras(RasOp op) { return std::move(Writer().U16(static_cast<std::uint16_t>(op))); }
    // A registry request; the data of a list's is the first name's index.
    static Writer Registry(RegistryOp op, const std::wstring& name, std::uint32_t first = 0) {
        Writer w;
        w.U16(static_cast<std::uint16_t>(op)).Text(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Big");
        w.Text(name).U32(REG_SZ).Blob(Writer().U32(first).Bytes());
        return w;
    }
    // A service started and connected, reporting its progress `count` times.
    void ServiceReports(std::size_t count) {
        Writer create;
        create.Text(L"Svc").Text(L"").U32(0x10).U32(3).U32(1).Text(L"\"C:\\Bin\\Ulvane.exe\"");
        sim::wire::PutNames(create, {});
        Request(control_, Kind::ScCreate, create.Text(L""));
        Request(control_, Kind::ScStart, Writer().Text(L"Svc"));
        Request(control_, Kind::ScQuery, Writer().Text(L"Svc"));
        SERVICE_STATUS_PROCESS s{};
        sim::wire::Reader r(lastBody_);
        sim::wire::GetStatus(r, s);
        ClientId svc = Joined({s.dwProcessId, 500, 0});
        Request(svc, Kind::ScConnect, Writer().Text(L"Svc"));
        std::uint32_t launch = 0;
        sim::wire::Reader(lastBody_).U32(launch);
        s.dwCurrentState = SERVICE_START_PENDING;
        Writer w;
        sim::wire::PutStatus(w.U32(launch), s);
        Flood(svc, Kind::ScSetStatus, w, count);
    }
    // The pids the process list gives, in an answer read whole.
    std::set<std::uint32_t> Listed() {
        EXPECT_EQ(Request(control_, Kind::Processes, Writer()), 0u);
        sim::wire::Reader r(lastBody_);
        std::uint32_t count = 0, pid = 0, skip = 0;
        std::wstring text;
        std::uint8_t running = 0;
        std::set<std::uint32_t> out;
        sim::wire::ReadCount(r, count);
        for (std::uint32_t i = 0; i < count && r.Ok(); ++i) {
            r.U32(pid), r.U32(skip), r.Text(text), r.Text(text), r.Text(text);
            if (r.U8(running) && r.U32(skip)) out.insert(pid);
        }
        return out;
    }

    ClientId control_ = 0, program_ = 0;
    std::uint32_t programPid_ = 0;
};

struct Store {
    const char* what;
    void (*grow)(BoundsTest&);
    Kind ask;
    Writer (*question)(BoundsTest&) = nullptr;  // none: an empty request
};

class StoreBoundTest : public BoundsTest, public ::testing::WithParamInterface<Store> {};

TEST_P(StoreBoundTest, GrownPastItsBoundItStillListsInOneFrame) {
    const Store& s = GetParam();
    s.grow(*this);
    // The answer arrives whole (a frame past the limit breaks the client's stream), and the
    // client goes on being served.
    EXPECT_EQ(Request(control_, s.ask, s.question ? s.question(*this) : Writer()), 0u);
    EXPECT_EQ(Request(control_, Kind::Ping, Writer()), 0u);
    EXPECT_TRUE(core_.ClientsToDrop().empty());
}

void Windows(BoundsTest& t, std::uint64_t count, std::size_t title) {
    for (std::uint64_t hwnd = 1; hwnd <= count; ++hwnd)
        t.Flood(t.program_, Kind::WindowAdded,
                Writer().U64(t.Own(hwnd)).U32(1).Text(L"C").Text(Wide(title)).U8(1));
}

INSTANTIATE_TEST_SUITE_P(
    Server, StoreBoundTest,
    ::testing::Values(
        Store{"WindowTitles", [](BoundsTest& t) { Windows(t, 2, 200000); }, Kind::Windows},
        Store{"WindowList", [](BoundsTest& t) { Windows(t, 3000, 100); }, Kind::Windows},
        Store{"BoxTexts",
              [](BoundsTest& t) {
                  t.Flood(t.program_, Kind::ShowBox,
                          Writer().Text(L"c").Text(Wide(200000)).U32(0).U64(0), 3);
              },
              Kind::BoxJournal},
        Store{"BoxJournal",
              [](BoundsTest& t) {
                  t.Flood(t.program_, Kind::ShowBox,
                          Writer().Text(L"c").Text(Wide(300)).U32(0).U64(0), 2000);
              },
              Kind::BoxJournal},
        Store{"ConsoleAndDebuggerJournals",
              [](BoundsTest& t) {
                  t.Flood(t.program_, Kind::JournalAppend, Writer().U8(1).Text(Wide(130000)), 2);
                  t.Flood(t.program_, Kind::JournalAppend, Writer().U8(2).Text(Wide(600)), 600);
              },
              Kind::Journal, [](BoundsTest& t) { return std::move(Writer().U32(t.programPid_)); }},
        Store{"TrayTips",
              [](BoundsTest& t) {
                  for (std::uint32_t id = 1; id <= 4; ++id) {
                      Writer w;
                      w.U64(t.Own(1)).U32(id).U8(1).Text(Wide(100000)).U8(0).Text(L"").Text(L"");
                      t.Flood(t.program_, Kind::TrayIconSet, w);
                  }
              },
              Kind::TrayIcons},
        Store{"ServiceStates", [](BoundsTest& t) { t.ServiceReports(270000); }, Kind::ScInfo,
              [](BoundsTest&) { return std::move(Writer().Text(L"Svc")); }},
        Store{"DialJournal",
              [](BoundsTest& t) {
                  RASENTRYW entry{};
                  entry.dwSize = sizeof entry;
                  Writer w = BoundsTest::Ras(RasOp::SetEntry);
                  sim::wire::WriteEntry(w.Text(L"").Text(L"Work"), {entry, sizeof entry});
                  t.Flood(t.program_, Kind::Ras, w);
                  sim::DialRecord d;
                  d.entryName = L"Work";
                  d.userName = Wide(300);
                  Writer dial = BoundsTest::Ras(RasOp::Dial);
                  sim::wire::WriteDialRecord(dial, d);
                  t.Flood(t.program_, Kind::Ras, dial, 3000);
              },
              Kind::Ras, [](BoundsTest&) { return BoundsTest::Ras(RasOp::Journal); }}),
    [](const auto& info) { return std::string(info.param.what); });

// Names at their limit, too many for one frame: the first part comes whole, the rest after it.
TEST_F(BoundsTest, ValueNamesTooManyForOneFrameComeInParts) {
    Request(control_, Kind::Registry, Registry(RegistryOp::CreateKey, L""));
    for (wchar_t c = L'a'; c < L'a' + 40; ++c)
        Request(control_, Kind::Registry, Registry(RegistryOp::SetValue, std::wstring(16383, c)));
    // A name past the limit is refused.
    Request(control_, Kind::Registry, Registry(RegistryOp::SetValue, std::wstring(16384, L'z')));
    EXPECT_EQ(lastBody_, std::string(1, '\0'));
    std::vector<std::wstring> names;
    bool cut = true;
    for (int parts = 0; cut; ++parts) {
        ASSERT_LT(parts, 40);
        auto first = static_cast<std::uint32_t>(names.size());
        ASSERT_EQ(Request(control_, Kind::Registry, Registry(RegistryOp::ValueNames, L"", first)),
                  0u);
        sim::wire::Reader r(lastBody_);
        std::uint32_t count = 0;
        ASSERT_TRUE(sim::wire::ReadCount(r, count, &cut));
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(r.Text(names.emplace_back()));
        EXPECT_TRUE(cut || parts > 0);
    }
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.back(), std::wstring(16383, L'a' + 39));
}

// Ended processes nobody holds are kept up to a bound, the oldest going first; their list comes
// whole however long their names.
TEST_F(BoundsTest, EndedProcessesNobodyHoldsGoOldestFirstAndAHeldOneStays) {
    auto held = Spawn(control_, L"App.exe");
    auto loose = Spawn(control_, L"App.exe");
    ASSERT_TRUE(held && loose);
    EXPECT_EQ(Request(control_, Kind::Close, Writer().U32(loose->handle)), 0u);
    core_.HostProcessEnded(static_cast<int>(held->hostPid), 3);
    core_.HostProcessEnded(static_cast<int>(loose->hostPid), 4);
    EXPECT_EQ(Listed().count(loose->pid), 1u);
    // Many programs started from a shell come and go after them.
    for (int i = 0; i < 2000; ++i) {
        ClientId c = core_.Connect();
        Flood(c, Kind::Hello, Writer().U16(1).U32(7).U32(0).Text(Wide(200)));
        core_.Disconnect(c);
    }
    auto listed = Listed();
    EXPECT_EQ(listed.count(held->pid), 1u);
    EXPECT_EQ(listed.count(loose->pid), 0u);
}

TEST_F(BoundsTest, AClientLeavingMessagesForItUnreadPastTheLimitIsToBeDropped) {
    const std::uint64_t hwnd = Own(0x10);
    Flood(program_, Kind::WindowAdded, Writer().U64(hwnd).U32(1).Text(L"C").Text(L"T").U8(1));
    Writer send;
    send.U64(hwnd).U32(0x4A).U64(0).U64(0).U8(1).U64(0).Blob(std::string(600000, 'b'));
    for (int i = 0; i < 40; ++i) Flood(control_, Kind::SendWindow, send);
    EXPECT_EQ(core_.ClientsToDrop(), std::vector<ClientId>{program_});
}

}  // namespace
