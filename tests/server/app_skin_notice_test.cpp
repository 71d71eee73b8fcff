// App's own executable while another program posts it the skin notice with a wParam that is no
// text of App's: App drops it unread with its exit question open and in its frame drag.
#include "machine/ras.h"
#include "server_fixture.h"

namespace {

const std::wstring kBin = L"C:\\Program Files\\VARNI\\Bin\\";
// WM_COMMAND of App's close button; WM_SKIN_DOWNLOADED with an address App may not read.
constexpr unsigned kCommand = 0x0111, kCloseButton = 803, kSkinNotice = 0x15B4, kStranger = 16;
// App's window comes up at the screen's top-left corner: its connect button, a point of its title
// bar, and a point right of it that the window covers once moved.
constexpr int kConnectX = 210, kConnectY = 412, kTitleX = 210, kTitleY = 30;
constexpr int kBesideX = 430, kBesideY = 300;

class AppSkinNoticeTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        InstallApp();
        ASSERT_TRUE(server_->RegisterProgram(L"Peer.exe", MODEM_WINDOW_PEER_PROGRAM));
        pause_ = server_->CreateEvent(L"test: never set", true, false);
    }
    // Lets the machine's clock run a tenth of a second at a time until the condition holds.
    template <typename Condition>
    bool Until(Condition condition) {
        for (int i = 0; i < 600 && !condition(); ++i) server_->Wait(pause_, 100);
        return condition();
    }
    // Another program posts the window the message.
    bool Post(std::uint64_t window, unsigned message, unsigned wParam) {
        const std::string tag = "peer" + std::to_string(++posts_);
        auto peer = server_->StartProcess(kBin + L"Peer.exe",
                                          L"Peer.exe postto " + std::to_wstring(window) + L" " +
                                              std::to_wstring(message) + L" " +
                                              std::to_wstring(wParam),
                                          OutputPath(tag));
        return peer && server_->WaitForExit(peer->pid) == 0u && Output(tag) == "posted\n";
    }
    std::uint32_t Beside() { return server_->ScreenPixel(kBesideX, kBesideY).value_or(0); }

    std::uint32_t pause_ = 0;
    int posts_ = 0;
};

TEST_F(AppSkinNoticeTest, ANoticePostedByAnotherProgramIsDroppedInTheBoxAndTheDrag) {
    sim::control::ServerClient::ModemPlug plug;
    plug.startInModemMode = true;
    ASSERT_TRUE(server_->PlugModem(plug).has_value());
    auto app = server_->StartProcess(kBin + L"App.exe", L"\"" + kBin + L"App.exe\"");
    ASSERT_TRUE(app.has_value());
    std::uint64_t main = 0;
    ASSERT_TRUE(Until([&] {
        for (const auto& w : server_->Windows())
            if (w.pid == app->pid && w.title == L"Raza Zevi" && w.visible) main = w.hwnd;
        return main != 0;
    }));
    EXPECT_EQ(server_->Click(kConnectX, kConnectY), app->pid);
    ASSERT_TRUE(Until([&] {
        auto lines = server_->RasConnections();
        return !lines.empty() && lines[0].phase == sim::RasPhase::Connected;
    }));
    const std::uint32_t desktop = Beside();
    for (bool question : {true, false}) {
        SCOPED_TRACE(question ? "exit question" : "frame drag");
        const std::size_t boxes = server_->BoxJournal().size();
        if (question) {  // asked while connected; the user cancels after two seconds
            ASSERT_TRUE(server_->ScriptBox(2 /* IDCANCEL */, 2000));
            ASSERT_TRUE(Post(main, kCommand, kCloseButton));
            ASSERT_TRUE(Until([&] { return server_->BoxJournal().size() == boxes + 1; }));
        } else {  // the title bar held and moved: the window follows
            EXPECT_EQ(server_->PressMouse(kTitleX, kTitleY), app->pid);
            server_->MoveMouse(kTitleX + 30, kTitleY + 30);
            ASSERT_TRUE(Until([&] { return Beside() != desktop; }));
        }
        ASSERT_TRUE(Post(main, kSkinNotice, kStranger));
        // App still runs past the box's answer, the drag still held.
        EXPECT_FALSE(server_->WaitForExit(app->pid, 3000).has_value());
        if (!question) server_->ReleaseMouse(kTitleX + 30, kTitleY + 30);
        EXPECT_EQ(server_->BoxJournal().size(), boxes + (question ? 1 : 0));
    }
    server_->Terminate(app->pid, 0);
}

}  // namespace
