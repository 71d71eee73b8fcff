// What reaches App's main window from outside its own code: the skin notice from whoever posts
// it, the shell's restart; the About box with the program's icon; the frames on the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "app/app_fixture.h"
#include "common/golden_image.h"
#include "common/screen_shot.h"
#include "common/window_helper.h"
#include "machine/control/input.h"
#include "machine/control/shell.h"

namespace {

// The main window subclassed: a sent kRunHere runs g_work on App's thread, inside whatever loop
// runs there; a posted kReached tells that the messages queued before it have been taken.
constexpr UINT kRunHere = WM_APP + 0x3A0, kReached = WM_APP + 0x3A1;
WNDPROC g_appProcedure = nullptr;
std::function<void(HWND)>* g_work = nullptr;
std::atomic<bool> g_reached{false};

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunHere) (*g_work)(window);
    else if (message == kReached) g_reached = true;
    else return CallWindowProcW(g_appProcedure, window, message, wParam, lParam);
    return 0;
}

class MainWindowShellTest : public AppTest {
protected:
    void Subclass() {
        g_appProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(Main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TestProcedure)));
    }
    void TearDown() override {
        if (g_appProcedure != nullptr && Main() != nullptr)
            SetWindowLongPtrW(Main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_appProcedure));
        AppTest::TearDown();
    }
    static void RunOnAppThread(HWND main, std::function<void(HWND)> work) {
        g_work = &work;
        SendMessageW(main, kRunHere, 0, 0);
        g_work = nullptr;
    }
};

TEST_F(MainWindowShellTest, AppsOwnSkinNoticeAsksToApplyTheSkin) {
    StartShown();
    Subclass();
    const HWND main = Main();
    M().boxes().Script(IDCANCEL);
    RunOnAppThread(main, [](HWND w) { SendSkinDownloaded(w, L"abcdefghiblue?x=1"); });
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"下载完毕，是否应用该皮肤？");
    EXPECT_EQ(boxes[0].owner, main);
    // From any other thread nothing is sent.
    EXPECT_EQ(OnAnotherThread([&] { return SendSkinDownloaded(main, L"abcdefghired"); }), 0);
    EXPECT_EQ(Boxes().size(), 1u);
}

// A posted notice keeps its wParam whoever posts it: every loop of App's thread drops it unread.
TEST_F(MainWindowShellTest, APostedSkinNoticeIsDroppedInEveryLoop) {
    static const wchar_t kStrangersText[] = L"abcdefghired";  // a skin App must never read
    enum class During { MainLoop, ExitQuestion, FrameDrag };
    StartShown();
    Connect();
    Subclass();
    const HWND main = Main();
    for (During during : {During::MainLoop, During::ExitQuestion, During::FrameDrag}) {
        for (bool fromAppsThread : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "loop " << static_cast<int>(during)
                                              << (fromAppsThread ? ", App's" : ", another")
                                              << " thread posts");
            const size_t boxes = Boxes().size();
            RECT start{};
            GetWindowRect(main, &start);
            const POINT grip{(start.left + start.right) / 2, start.top + 20};
            if (during == During::ExitQuestion) {  // asked while connected; Cancel after 2 s
                M().boxes().Script(IDCANCEL, 2000);
                ClickControl(IDC_BUTTON_CLOSE);
                ASSERT_TRUE(WaitUntil([&] { return Boxes().size() == boxes + 1; }));
            }
            if (during == During::FrameDrag) {  // the title bar held and moved: the window follows
                ASSERT_TRUE(control::MoveMouse(grip));
                ASSERT_TRUE(control::PressMouse());
                ASSERT_TRUE(control::MoveMouse({grip.x + 10, grip.y + 10}));
                ASSERT_TRUE(WaitUntil([&] {
                    RECT now{};
                    return GetWindowRect(main, &now) && now.left == start.left + 10;
                }));
            }
            g_reached = false;
            auto post = [](HWND w) {
                PostMessageW(w, WM_SKIN_DOWNLOADED, reinterpret_cast<WPARAM>(kStrangersText), 0);
                PostMessageW(w, kReached, 0, 0);
            };
            if (fromAppsThread) RunOnAppThread(main, post);
            else post(main);
            ASSERT_TRUE(WaitUntil([] { return g_reached.load(); }));
            EXPECT_EQ(Boxes().size(), boxes + (during == During::ExitQuestion ? 1 : 0));
            // The drag ends; the box ends at the answer and gives the window back.
            if (during == During::FrameDrag) control::ReleaseMouse();
            EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
        }
    }
}

TEST_F(MainWindowShellTest, AfterTheShellRestartsTheIconIsBackWithItsTipAndRestoresTheWindow) {
    StartShown();
    ClickControl(IDC_BUTTON_MIN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Main()); }));
    control::RestartShell();
    ASSERT_TRUE(WaitUntil([&] { return Tray().has_value(); }));
    EXPECT_EQ(Tray()->tip, L"Raza Zevi V1.0.0");
    EXPECT_TRUE(Tray()->hasPicture);
    ASSERT_TRUE(control::ClickTrayIcon(Main(), 0, control::TrayClickKind::LeftDouble));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Main()) != FALSE; }));
}

TEST_F(MainWindowShellTest, TheAboutBoxShowsTheProgramsIconWhereItsTemplatePlacesIt) {
    StartShown();
    PostMessageW(Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = nullptr;
    ASSERT_TRUE(
        WaitUntil([&] { return (about = FindWindowW(L"#32770", L"About QOBUI")) != nullptr; }));
    HWND icon = GetDlgItem(about, IDC_ABOUT_ICON);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)),
              LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)));
    // At the template's corner (11, 17 in dialog units), in the icon's own size.
    RECT place{11, 17, 0, 0}, r{};
    MapDialogRect(about, &place);
    GetWindowRect(icon, &r);
    ScreenToClient(about, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(about, reinterpret_cast<POINT*>(&r.right));
    EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(place.left, place.top));
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYICON));
    // The box opens centred over the main window.
    RECT box{}, main{};
    GetWindowRect(about, &box);
    GetWindowRect(Main(), &main);
    EXPECT_LE(std::abs((box.left + box.right) - (main.left + main.right)), 2);
    EXPECT_LE(std::abs((box.top + box.bottom) - (main.top + main.bottom)), 2);
    // The icon is drawn on the face: most of its square differs from the face colour, its
    // transparent corner does not.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    cairo_surface_t* shot = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        if (shot != nullptr) cairo_surface_destroy(shot);
        shot = ClientShot(about);
        int painted = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) painted += ShotPixel(shot, x, y) != face;
        return painted > (r.right - r.left) * (r.bottom - r.top) / 2;
    }));
    EXPECT_EQ(ShotPixel(shot, r.left, r.top), face);
    KeepForReview(shot, "about_box");
    EXPECT_TRUE(golden::Matches(shot, "about_box"));
    cairo_surface_destroy(shot);
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
}

// The skin draws the whole window: the frame the system paints takes no pixel of it.
TEST_F(MainWindowShellTest, TheSkinnedMainWindowKeepsItsPictureWhenItsFrameIsPainted) {
    StartShown();
    RECT r{};
    GetWindowRect(Main(), &r);
    auto same = [](cairo_surface_t* a, cairo_surface_t* b) {
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                           cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a)) ==
               0;
    };
    cairo_surface_t* before = ScreenShot(r);
    ASSERT_TRUE(WaitUntil([&] {  // the picture App presents, once it no longer changes
        cairo_surface_t* now = ScreenShot(r);
        const bool settled = same(before, now);
        cairo_surface_destroy(std::exchange(before, now));
        return settled;
    }));
    for (WPARAM active : {FALSE, TRUE}) SendMessageW(Main(), WM_NCACTIVATE, active, 0);
    SendMessageW(Main(), WM_NCPAINT, 1, 0);
    cairo_surface_t* after = ScreenShot(r);
    EXPECT_TRUE(same(before, after));
    cairo_surface_destroy(before);
    cairo_surface_destroy(after);
}

TEST_F(MainWindowShellTest, TheExitQuestionShowsItsCaptionBarOverTheMainWindow) {
    StartShown();
    Connect();
    M().boxes().Script(IDCANCEL, 2000);
    ClickControl(IDC_BUTTON_CLOSE);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = Boxes().empty() ? nullptr : FindWindowW(L"#32770", Boxes()[0].caption.c_str());
        return box != nullptr && IsWindowVisible(box);
    }));
    RECT r{}, work{};
    GetWindowRect(box, &r);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    cairo_surface_t* screen = ScreenShot(work);
    KeepForReview(screen, "exit_question_over_app");
    EXPECT_EQ(ShotPixel(screen, r.right - work.left - 5, r.top - work.top + 12),
              GetSysColor(COLOR_ACTIVECAPTION));
    cairo_surface_destroy(screen);
}

}  // namespace
