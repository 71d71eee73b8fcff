// The Static control: its answer to hit-testing, its notifications, owner drawing and icons.
#include <gtest/gtest.h>

#include <vector>

#include <winuser.h>
#include "common/gdi_helper.h"
#include "common/window_helper.h"
#include "machine/control/resources.h"
#include <winres.h>

extern const unsigned char icon_mainframe_png[];
extern const std::size_t icon_mainframe_png_size;

namespace {

class StaticTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        Answers() = [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (w != parent_) return std::nullopt;
            if (m == WM_COMMAND) codes_.push_back(HIWORD(wp));
            if (m == WM_DRAWITEM) draws_.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return std::nullopt;
        };
    }

    HWND Static(DWORD style, int id = 200, DWORD visible = WS_VISIBLE) {
        return CreateWindowExW(0, L"Static", L"text", WS_CHILD | visible | style, 5, 5, 60, 20,
                               parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }

    HWND parent_ = nullptr;
    std::vector<UINT> codes_;
    std::vector<DRAWITEMSTRUCT> draws_;
};

TEST_F(StaticTest, WithoutNotifyTheMousePassesThrough) {
    struct Case {
        DWORD style;
        bool transparent;
    };
    const Case cases[] = {
        {SS_LEFT, true}, {SS_CENTER, true},  {SS_OWNERDRAW, true},
        {SS_ICON, true}, {SS_NOTIFY, false}, {SS_OWNERDRAW | SS_NOTIFY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND s = Static(c.style);
        LRESULT hit = SendMessageW(s, WM_NCHITTEST, 0, MAKELPARAM(10, 10));
        if (c.transparent)
            EXPECT_EQ(hit, HTTRANSPARENT);
        else
            EXPECT_EQ(hit, DefWindowProcW(s, WM_NCHITTEST, 0, MAKELPARAM(10, 10)));
        EXPECT_EQ(SendMessageW(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        DestroyWindow(s);
    }
}

TEST_F(StaticTest, ClicksAndDoubleClicksAreNotifiedWithSsNotifyOnly) {
    struct Case {
        DWORD style;
        std::vector<UINT> codes;
    };
    const Case cases[] = {
        {SS_NOTIFY, {STN_CLICKED, STN_DBLCLK}},
        {SS_OWNERDRAW | SS_NOTIFY, {STN_CLICKED, STN_DBLCLK}},
        {SS_LEFT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        codes_.clear();
        HWND s = Static(c.style);
        SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        SendMessageW(s, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
        EXPECT_EQ(codes_, c.codes);
        DestroyWindow(s);
    }
}

TEST_F(StaticTest, AnOwnerDrawStaticIsDrawnAtOnceOnNewTextAndOnEnabling) {
    HWND s = Static(SS_OWNERDRAW | SS_NOTIFY, 201);
    HWND text = Static(SS_LEFT, 202);
    UpdateWindow(s);
    UpdateWindow(text);
    ASSERT_EQ(draws_.size(), 1u);  // the text static draws nothing through its parent
    EXPECT_EQ(draws_[0].CtlType, ODT_STATIC);
    EXPECT_EQ(draws_[0].CtlID, 201u);
    EXPECT_EQ(draws_[0].hwndItem, s);
    EXPECT_EQ(draws_[0].itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(draws_[0].rcItem.right, 60);
    EXPECT_EQ(draws_[0].rcItem.bottom, 20);

    struct Case {
        const char* name;
        void (*change)(HWND);
        UINT state;
    };
    const Case cases[] = {
        {"new text", [](HWND h) { SetWindowTextW(h, L"new"); }, 0},
        {"disabled", [](HWND h) { EnableWindow(h, FALSE); }, ODS_DISABLED},
        {"enabled", [](HWND h) { EnableWindow(h, TRUE); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws_.clear();
        c.change(s);
        c.change(text);
        ASSERT_EQ(draws_.size(), 1u);
        EXPECT_EQ(draws_[0].hwndItem, s);
        EXPECT_EQ(draws_[0].itemState, c.state);
        EXPECT_NE(draws_[0].hDC, nullptr);
    }
    wchar_t buffer[8];
    GetWindowTextW(s, buffer, 8);
    EXPECT_STREQ(buffer, L"new");
}

TEST_F(StaticTest, AHiddenOwnerDrawStaticIsDrawnWhenShown) {
    HWND s = Static(SS_OWNERDRAW, 201, 0);
    SetWindowTextW(s, L"later");
    EXPECT_TRUE(draws_.empty());
    ShowWindow(s, SW_SHOW);
    UpdateWindow(s);
    EXPECT_EQ(draws_.size(), 1u);
}

TEST_F(StaticTest, AnIconStaticShowsTheIconItsNameNamesInTheIconsSize) {
    static const resources::ModuleResources tables{
        {}, {}, {}, {{128, icon_mainframe_png, icon_mainframe_png_size}}};
    control::LinkResources(&tables);
    HICON program = LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(program, nullptr);
    // A template's ordinal form names the icon; the control keeps no text and takes its size.
    const wchar_t ordinal[] = {0xFFFF, 128, 0};
    HWND s = CreateWindowExW(0, L"Static", ordinal, WS_CHILD | WS_VISIBLE | SS_ICON, 5, 5, 20, 20,
                             parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0)), program);
    EXPECT_EQ(GetWindowTextLengthW(s), 0);
    RECT r{};
    GetClientRect(s, &r);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 32);

    // Painted: the icon's transparent corner shows the face, its square the picture.
    MemDc mem(32, -32);
    SendMessageW(s, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.dc), PRF_CLIENT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto rgb = [&](int x, int y) {
        const std::uint32_t p = mem.dib.At(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    EXPECT_EQ(rgb(0, 0), face);
    EXPECT_EQ(rgb(8, 22), RGB(255, 255, 255));  // a bar
    EXPECT_NE(rgb(4, 16), face);                // the square

    // Another icon set: the one before is answered and the control takes the new size.
    auto small = static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, LR_SHARED));
    EXPECT_EQ(reinterpret_cast<HICON>(
                  SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(small), 0)),
              program);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(s, STM_GETICON, 0, 0)), small);
    GetClientRect(s, &r);
    EXPECT_EQ(r.right, 16);
    // A text static has no icon.
    EXPECT_EQ(SendMessageW(Static(SS_LEFT), STM_SETICON, reinterpret_cast<WPARAM>(small), 0), 0);
}

}  // namespace
