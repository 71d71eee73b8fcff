// App's own executable while another program posts it the skin notice with a wParam that is no
// text of App's: App drops it unread with its exit question open and in its frame drag.
#include <filesystem>

#include "machine/ras.h"
#include "server_fixture.h"

namespace {

const std::wstring kBin = L"C:\\Program Files\\VARNI\\Bin\\";
// WM_COMMAND of App's close button; WM_SKIN_DOWNLOADED with an address App may not read.
constexpr unsigned kCommand = 0x0111, kCloseButton = 803, kSkinNotice = 0x15B4, kStranger = 16;
constexpr int kIdCancel = 2;
// App's window where it comes up first, at the screen's top-left corner (a dialog is kept on the
// screen, and App's skin sizes it in place): its connect button, a point of its title bar, and a
// point right of it that the window covers once moved.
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
    // Waits on the machine's clock, a tenth of a second at a time, until the condition holds.
    template <typename Condition>
    bool Until(Condition condition, std::uint64_t ms = 60000) {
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
    // Another program posts the window the message.
    bool Post(std::uint64_t window, unsigned message, unsigned wParam) {
        auto peer =
            server_->StartProcess(kBin + L"Peer.exe",
                                  L"Peer.exe postto " + std::to_wstring(window) + L" " +
                                      std::to_wstring(message) + L" " + std::to_wstring(wParam),
                                  OutputPath("peer" + std::to_string(++posts_)));
        return peer && server_->WaitForExit(peer->pid) == 0u &&
               Output("peer" + std::to_string(posts_)) == "posted\n";
    }
    std::uint32_t Beside() { return server_->ScreenPixel(kBesideX, kBesideY).value_or(0); }

    std::uint32_t pause_ = 0;
    int posts_ = 0;  // each post's output is a file of its own
};

TEST_F(AppSkinNoticeTest, ANoticePostedByAnotherProgramIsDroppedInTheBoxAndTheDrag) {
    // App up and connected.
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

    enum class During { ExitQuestion, FrameDrag };
    for (During during : {During::ExitQuestion, During::FrameDrag}) {
        SCOPED_TRACE(during == During::ExitQuestion ? "exit question" : "frame drag");
        const std::size_t boxes = server_->BoxJournal().size();
        if (during == During::ExitQuestion) {
            // The close button asks while connected; the user cancels after two seconds.
            ASSERT_TRUE(server_->ScriptBox(kIdCancel, 2000));
            ASSERT_TRUE(Post(main, kCommand, kCloseButton));
            ASSERT_TRUE(Until([&] { return server_->BoxJournal().size() == boxes + 1; }));
        } else {
            // The title bar held and moved: the window follows.
            EXPECT_EQ(server_->PressMouse(kTitleX, kTitleY), app->pid);
            server_->MoveMouse(kTitleX + 30, kTitleY + 30);
            ASSERT_TRUE(Until([&] { return Beside() != desktop; }));
        }
        ASSERT_TRUE(Post(main, kSkinNotice, kStranger));
        // Past the box's answer, the drag still held.
        const std::uint64_t posted = server_->Now();
        Until([&] { return server_->Now() > posted + 3000; });
        if (during == During::FrameDrag) server_->ReleaseMouse(kTitleX + 30, kTitleY + 30);
        EXPECT_TRUE(Running(app->pid));
        EXPECT_EQ(server_->BoxJournal().size(), boxes + (during == During::ExitQuestion ? 1 : 0));
    }
    server_->Terminate(app->pid, 0);
}

}  // namespace
