// App's own executable while another program posts it the skin notice with a wParam that is no
// text of App's: App drops it unread in its message box's loop and in its frame drag.
#include <filesystem>
#include <fstream>

#include "machine/ras.h"
#include "server_fixture.h"

namespace {

constexpr std::uint64_t kMachineMinute = 60000;
constexpr int kIdCancel = 2;
constexpr unsigned kCommand = 0x0111;      // WM_COMMAND
constexpr unsigned kCloseButton = 803;     // App's close button
constexpr unsigned kSkinNotice = 0x15B4;   // WM_SKIN_DOWNLOADED
constexpr unsigned kStrangersWParam = 16;  // an address App may not read
// App's window where it comes up first: the connect button, a point of its title bar, and a row
// whose pixels right of the window show whether it was moved.
constexpr int kConnectX = 206, kConnectY = 390;
constexpr int kTitleX = 206, kTitleY = 8;
constexpr int kRightOfWindowX = 430, kProbeY = 300;

class AppSkinNoticeTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const std::filesystem::path assets = std::filesystem::path(MODEM_SOURCE_DIR) / "assets";
        const std::filesystem::path root = folder_ + "/m/C/Program Files/VARNI";
        std::filesystem::create_directories(root / "Bin");
        std::filesystem::copy(assets / "Driver", root / "Driver",
                              std::filesystem::copy_options::recursive);
        for (const char* folder : {"skin", "plugins"})
            std::filesystem::copy(assets / folder, root / "Bin" / folder,
                                  std::filesystem::copy_options::recursive);
        ASSERT_TRUE(server_->RegisterProgram(L"App.exe", MODEM_APP_PROGRAM));
        ASSERT_TRUE(server_->RegisterProgram(L"Peer.exe", MODEM_WINDOW_PEER_PROGRAM));
        pause_ = server_->CreateEvent(L"test: never set", true, false);
    }
    void TearDown() override {
        if (app_ != 0) server_->Terminate(app_, 0);
        ServerTest::TearDown();
    }

    template <typename Condition>
    bool Until(Condition condition, std::uint64_t ms = kMachineMinute) {
        for (std::uint64_t waited = 0; !condition(); waited += 100) {
            if (waited > ms) return false;
            server_->Wait(pause_, 100);
        }
        return true;
    }
    bool Running(std::uint32_t pid) {
        for (const auto& p : server_->Processes())
            if (p.pid == pid) return p.running;
        return false;
    }
    // App started, its window up and its dial connected; its main window's handle.
    std::uint64_t ConnectedApp() {
        sim::control::ServerClient::ModemPlug plug;
        plug.startInModemMode = true;
        EXPECT_TRUE(server_->PlugModem(plug).has_value());
        const std::wstring image = L"C:\\Program Files\\VARNI\\Bin\\App.exe";
        auto app = server_->StartProcess(image, L"\"" + image + L"\"", OutputPath("app"));
        if (!app) return 0;
        app_ = app->pid;
        std::uint64_t main = 0;
        Until([&] {
            for (const auto& w : server_->Windows())
                if (w.pid == app_ && w.title == L"Raza Zevi" && w.visible) main = w.hwnd;
            return main != 0;
        });
        EXPECT_EQ(server_->Click(kConnectX, kConnectY), app_);
        EXPECT_TRUE(Until([&] {
            auto lines = server_->RasConnections();
            return !lines.empty() && lines[0].phase == sim::RasPhase::Connected;
        }));
        return main;
    }
    // Another program posts App's main window the message; true once it has.
    bool PostFromPeer(std::uint64_t main, unsigned message, unsigned wParam) {
        auto peer = server_->StartProcess(
            L"C:\\Program Files\\VARNI\\Bin\\Peer.exe",
            L"Peer.exe postto " + std::to_wstring(main) + L" " + std::to_wstring(message) + L" " +
                std::to_wstring(wParam),
            OutputPath("peer"));
        return peer && server_->WaitForExit(peer->pid) == 0u && Output("peer") == "posted\n";
    }
    std::uint32_t PixelRightOfWindow() {
        return server_->ScreenPixel(kRightOfWindowX, kProbeY).value_or(0);
    }

    std::uint32_t app_ = 0;
    std::uint32_t pause_ = 0;
};

TEST_F(AppSkinNoticeTest, ANoticePostedByAnotherProgramIsDroppedInTheBoxAndTheDrag) {
    enum class During { ExitQuestion, FrameDrag };
    const During cases[] = {During::ExitQuestion, During::FrameDrag};
    const std::uint64_t main = ConnectedApp();
    ASSERT_NE(main, 0u);
    const std::uint32_t desktop = PixelRightOfWindow();
    for (During during : cases) {
        SCOPED_TRACE(during == During::ExitQuestion ? "exit question" : "frame drag");
        const std::size_t boxes = server_->BoxJournal().size();
        if (during == During::ExitQuestion) {
            // The close button asks while connected; the user cancels after two seconds.
            ASSERT_TRUE(server_->ScriptBox(kIdCancel, 2000));
            ASSERT_TRUE(PostFromPeer(main, kCommand, kCloseButton));
            ASSERT_TRUE(Until([&] { return server_->BoxJournal().size() == boxes + 1; }));
        } else {
            // The title bar held and moved: the window follows.
            EXPECT_EQ(server_->PressMouse(kTitleX, kTitleY), app_);
            server_->MoveMouse(kTitleX + 30, kTitleY + 30);
            ASSERT_TRUE(Until([&] { return PixelRightOfWindow() != desktop; }));
        }
        ASSERT_TRUE(PostFromPeer(main, kSkinNotice, kStrangersWParam));
        // Past the box's answer, the drag still held.
        const std::uint64_t posted = server_->Now();
        Until([&] { return server_->Now() > posted + 3000; });
        if (during == During::FrameDrag) server_->ReleaseMouse(kTitleX + 30, kTitleY + 30);
        EXPECT_TRUE(Running(app_));
        EXPECT_EQ(server_->BoxJournal().size(), boxes + (during == During::ExitQuestion ? 1 : 0));
    }
}

}  // namespace
