// A client that asks and never reads: the server keeps a bounded part of its answers unsent, serves
// the others meanwhile, and the client that reads at last gets every answer.
#include <fstream>

#include <winreg.h>
#include "machine/wire/wire.h"
#include "server_fixture.h"

namespace {

using sim::wire::Kind;
using sim::wire::RegistryOp;

const std::wstring kKey = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Greedy";
// How far the server's memory may grow while the answers wait (unbounded: 100 MB); an address
// sanitizer keeps freed memory resident, so there it says nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kGrowth = 0;
#elif defined(__SANITIZE_THREAD__)
constexpr std::size_t kGrowth = 32 * sim::wire::kMaxFrame;
#else
constexpr std::size_t kGrowth = 6 * sim::wire::kMaxFrame;
#endif

// The server's resident memory, in bytes.
std::size_t Resident(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

std::string Registry(std::uint32_t id, RegistryOp op, const std::wstring& name) {
    sim::wire::Writer w;
    w.U16(static_cast<std::uint16_t>(op)).Text(kKey).Text(name).U32(REG_SZ).Blob("");
    return sim::wire::Encode({sim::wire::kVersion, Kind::Registry, id, w.Bytes()});
}

TEST_F(ServerTest, AClientThatNeverReadsHoldsBackABoundedPartOfItsAnswers) {
    ASSERT_TRUE(server_->CreateRegistryKey(kKey));
    auto greedy = sim::control::ServerClient::Connect(folder_ + "/m");
    ASSERT_NE(greedy, nullptr);
    // Eight names at the registry's limit: their list is an answer of 256 kB.
    std::uint32_t id = 1000;
    for (wchar_t c = L'a'; c < L'a' + 8; ++c) {
        ASSERT_TRUE(
            greedy->SendBytes(Registry(++id, RegistryOp::SetValue, std::wstring(16383, c))));
        ASSERT_EQ(greedy->ReadStatus(id), 0u);
    }
    const int server = server_->ServerHostPid();
    const std::size_t before = Resident(server);
    // 400 lists asked for (100 MB of answers), none read.
    std::string asks;
    const std::uint32_t first = id + 1;
    for (int i = 0; i < 400; ++i) asks += Registry(++id, RegistryOp::ValueNames, L"");
    ASSERT_TRUE(greedy->SendBytes(asks));
    // The others are served meanwhile.
    EXPECT_TRUE(server_->Ping());
    EXPECT_TRUE(server_->Ping());
    if (kGrowth != 0) {
        EXPECT_LT(Resident(server), before + kGrowth);
    }
    // Reading, the client gets every answer.
    for (std::uint32_t i = first; i <= id; ++i) ASSERT_EQ(greedy->ReadStatus(i), 0u) << i;
    EXPECT_TRUE(greedy->Ping());
}

}  // namespace
