// What reaches App's main window from outside its own code: the skin notice from whoever posts
// it, the shell's restart; the About box with the program's icon; the frames on the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <utility>

#include "app/app_fixture.h"
#include "common/golden_image.h"
#include "common/screen_shot.h"
#include "common/window_helper.h"
#include "machine/control/input.h"
#include "machine/control/shell.h"

namespace {

const std::wstring kApplyQuestion = L"下载完毕，是否应用该皮肤？";
// What a stranger's notice points at: a skin text App must never read.
const wchar_t kStrangersText[] = L"abcdefghired";

// The main window subclassed for the test: a sent kRunHere runs work on App's user-interface
// thread, inside whatever loop runs there; a posted kReached tells that the messages queued
// before it have been taken.
constexpr UINT kRunHere = WM_APP + 0x3A0;
constexpr UINT kReached = WM_APP + 0x3A1;
WNDPROC g_appProcedure = nullptr;
std::function<void(HWND)>* g_work = nullptr;
std::atomic<bool> g_reached{false};

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunHere) {
        (*g_work)(window);
        return 0;
    }
    if (message == kReached) {
        g_reached = true;
        return 0;
    }
    return CallWindowProcW(g_appProcedure, window, message, wParam, lParam);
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
    EXPECT_EQ(boxes[0].text, kApplyQuestion);
    EXPECT_EQ(boxes[0].owner, main);
    // From any other thread nothing is sent.
    EXPECT_EQ(OnAnotherThread([&] { return SendSkinDownloaded(main, L"abcdefghired"); }), 0);
    EXPECT_EQ(Boxes().size(), 1u);
}

// A posted notice keeps its wParam whoever posts it: every loop of App's thread drops it unread.
TEST_F(MainWindowShellTest, APostedSkinNoticeIsDroppedInEveryLoop) {
    enum class From { AppsThread, OtherThread };
    enum class During { MainLoop, ExitQuestion, FrameDrag };
    struct Case {
        const char* name;
        From from;
        During during;
    };
    const Case cases[] = {
        {"App's thread, main loop", From::AppsThread, During::MainLoop},
        {"another thread, main loop", From::OtherThread, During::MainLoop},
        {"App's thread, question open", From::AppsThread, During::ExitQuestion},
        {"another thread, question open", From::OtherThread, During::ExitQuestion},
        {"App's thread, frame drag", From::AppsThread, During::FrameDrag},
        {"another thread, frame drag", From::OtherThread, During::FrameDrag},
    };
    StartShown();
    Connect();
    Subclass();
    const HWND main = Main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = Boxes().size();
        RECT start{};
        GetWindowRect(main, &start);
        const POINT grip{(start.left + start.right) / 2, start.top + 20};
        if (c.during == During::ExitQuestion) {
            // The close button asks while connected; the user answers Cancel after two seconds.
            M().boxes().Script(IDCANCEL, 2000);
            ClickControl(IDC_BUTTON_CLOSE);
            ASSERT_TRUE(WaitUntil([&] { return Boxes().size() == boxes + 1; }));
        } else if (c.during == During::FrameDrag) {
            // The title bar is held and moved: the window follows inside the move loop.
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
        if (c.from == From::AppsThread)
            RunOnAppThread(main, post);
        else
            post(main);
        ASSERT_TRUE(WaitUntil([] { return g_reached.load(); }));
        EXPECT_EQ(Boxes().size(), boxes + (c.during == During::ExitQuestion ? 1 : 0));
        // The drag ends; the box ends at the answer and gives the window back.
        if (c.during == During::FrameDrag) control::ReleaseMouse();
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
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
    RECT place{11, 17, 0, 0};
    MapDialogRect(about, &place);
    RECT r{};
    GetWindowRect(icon, &r);
    ScreenToClient(about, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(about, reinterpret_cast<POINT*>(&r.right));
    EXPECT_EQ(r.left, place.left);
    EXPECT_EQ(r.top, place.top);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYICON));

    // The box opens over the main window, whole on the screen.
    RECT box{}, main{}, work{};
    GetWindowRect(about, &box);
    GetWindowRect(Main(), &main);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((box.left + box.right) - (main.left + main.right)), 2);
    EXPECT_LE(std::abs((box.top + box.bottom) - (main.top + main.bottom)), 2);
    EXPECT_TRUE(box.left >= work.left && box.top >= work.top && box.right <= work.right &&
                box.bottom <= work.bottom);
    // The icon's pixels are drawn on the face: most of its square differs from the face colour,
    // its transparent corner does not.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto drawn = [&](cairo_surface_t* shot) {
        int painted = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) painted += ShotPixel(shot, x, y) != face;
        return painted;
    };
    cairo_surface_t* shot = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        if (shot != nullptr) cairo_surface_destroy(shot);
        shot = ClientShot(about);
        return drawn(shot) > (r.right - r.left) * (r.bottom - r.top) / 2;
    }));
    EXPECT_EQ(ShotPixel(shot, r.left, r.top), face);
    KeepForReview(shot, "about_box");
    cairo_surface_t* screen = ScreenShot(work);
    KeepForReview(screen, "about_box_over_app");
    cairo_surface_destroy(screen);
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
