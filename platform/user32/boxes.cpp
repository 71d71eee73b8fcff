// Windows: message boxes: the text, the icon and the buttons its kind asks for, centred over
// the owner. WM_COPYDATA is copied in user32/messages.cpp (SendAcross); device
// broadcasts come from the machine (machine/boxes.h).
#include <algorithm>
#include <string>
#include <vector>

#include <winbase.h>
#include "machine/boxes.h"
#include "machine/handles.h"
#include "machine/machine.h"
#include "machine/trace.h"
#include <winuser.h>
#include "platform/user32/classes.h"
#include "platform/user32/dialogs.h"
#include "platform/user32/icons.h"

using sim::Fail;

namespace {

// The box's face, in pixels: margins around the icon, the text and the row of buttons.
constexpr int kMargin = 11;
constexpr int kIconSide = 32;
constexpr int kIconGap = 12;  // between the icon and the text
constexpr int kTextGap = 16;  // between the text (or icon) and the buttons
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 7;
constexpr int kTextId = 0xFFFF;   // the text's static control
constexpr int kCaptionRoom = 64;  // the caption's icon and close button beside its title

// The buttons of each kind of box, left to right.
struct ButtonRow {
    UINT kind;
    std::vector<int> ids;
};
const std::vector<ButtonRow>& Rows() {
    static const std::vector<ButtonRow> rows = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    return rows;
}

std::vector<int> ButtonsOf(UINT type) {
    for (const ButtonRow& row : Rows())
        if (row.kind == (type & MB_TYPEMASK)) return row.ids;
    return {IDOK};
}

const wchar_t* ButtonText(int id) {
    switch (id) {
        case IDOK:
            return L"OK";
        case IDCANCEL:
            return L"Cancel";
        case IDABORT:
            return L"Abort";
        case IDRETRY:
            return L"Retry";
        case IDIGNORE:
            return L"Ignore";
        case IDYES:
            return L"Yes";
        case IDNO:
            return L"No";
        case IDTRYAGAIN:
            return L"Try Again";
        default:
            return L"Continue";
    }
}

// The icon the box shows: the program's for MB_USERICON, else the system's of the type's icon.
HICON BoxIcon(const sim::BoxRecord& record) {
    if (record.type & MB_USERICON) return record.icon;
    switch (record.type & MB_ICONMASK) {
        case MB_ICONERROR:
            return LoadIconW(nullptr, IDI_ERROR);
        case MB_ICONWARNING:
            return LoadIconW(nullptr, IDI_WARNING);
        case MB_ICONINFORMATION:
            return LoadIconW(nullptr, IDI_INFORMATION);
        case MB_ICONQUESTION:
            return LoadIconW(nullptr, IDI_QUESTION);
        default:
            return nullptr;
    }
}

// What the box's procedure knows: its icon, text and kind; the button pressed (0: none yet).
struct Box {
    HICON icon = nullptr;
    std::wstring text;
    UINT type = 0;
    std::vector<int> buttons;
    HWND defaultButton = nullptr;
    int pressed = 0;
};

// The text's extent in the controls' font, wrapped at `maxWidth`.
SIZE TextExtent(HWND box, const std::wstring& text, int maxWidth, UINT format) {
    RECT r{0, 0, maxWidth, 0};
    if (HDC dc = GetDC(box)) {
        HGDIOBJ font = BeginControlDrawing(dc);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
        ControlDrawingDone(dc, font);
        ReleaseDC(box, dc);
    }
    return {r.right - r.left, r.bottom - r.top};
}

HWND Child(HWND box, const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, box,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Sizes the box to its text (wrapped at half the work area's width), the icon at its top left,
// the buttons centred in a row at the bottom, and centres the box over its owner.
void Lay(HWND box, Box& b) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int iconRoom = b.icon != nullptr ? kIconSide + kIconGap : 0;
    const int maxText = std::max(100, static_cast<int>(work.right - work.left) / 2 - iconRoom);
    const UINT format = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
    const SIZE text = TextExtent(box, b.text, maxText, format);
    const std::wstring caption = WindowText(box);
    const int captionWidth =
        TextExtent(box, caption, 0, DT_SINGLELINE | DT_NOPREFIX).cx + kCaptionRoom;

    const int count = static_cast<int>(b.buttons.size());
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int content = std::max(b.icon != nullptr ? kIconSide : 0, static_cast<int>(text.cy));
    const int width = std::max({kMargin + iconRoom + static_cast<int>(text.cx) + kMargin,
                                rowWidth + 2 * kMargin, captionWidth});
    const int rowTop = kMargin + content + kTextGap;
    const int height = rowTop + kButtonHeight + kMargin;

    const int textLeft = kMargin + iconRoom;
    const int textTop = kMargin + (content - static_cast<int>(text.cy)) / 2;
    Child(box, L"Static", b.text.c_str(), SS_LEFT | SS_NOPREFIX,
          {textLeft, textTop, textLeft + text.cx, textTop + text.cy}, kTextId);
    const std::size_t chosen =
        ((b.type & MB_DEFMASK) >> 8) < b.buttons.size() ? (b.type & MB_DEFMASK) >> 8 : 0;
    int x = (width - rowWidth) / 2;
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        const DWORD style =
            WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = Child(box, L"Button", ButtonText(b.buttons[i]), style,
                            {x, rowTop, x + kButtonWidth, rowTop + kButtonHeight}, b.buttons[i]);
        if (i == chosen) b.defaultButton = button;
        x += kButtonWidth + kButtonGap;
    }

    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
    SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CentreOverOwner(box);
}

// The box is a dialog (its Box in its creation parameter). A button ends it with the button's
// id; closing it (WM_CLOSE, Esc) with IDCANCEL.
INT_PTR CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* b = reinterpret_cast<Box*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(box, DWLP_USER, lParam);
            Lay(box, *reinterpret_cast<Box*>(lParam));
            return FALSE;  // the default button takes the focus once the box is shown
        case WM_PAINT: {
            if (b == nullptr || b->icon == nullptr) return FALSE;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(box, &ps);
            if (dc != nullptr)
                DrawIconEx(dc, kMargin, kMargin, b->icon, kIconSide, kIconSide, 0, nullptr,
                           DI_NORMAL);
            EndPaint(box, &ps);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (b == nullptr || (id != IDCANCEL && std::find(b->buttons.begin(), b->buttons.end(),
                                                             id) == b->buttons.end()))
                return FALSE;
            b->pressed = id;
            DestroyWindow(box);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Runs the thread's messages (the box's keys through the dialog manager) until the box is
// answered (its deadline), closed or a WM_QUIT comes. Returns false when the box was closed.
bool ModalLoop(HWND box, ULONGLONG deadline, bool& quit, int& quitCode) {
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                return IsWindow(box) != FALSE;
            }
            if (IsWindow(box) && IsDialogMessageW(box, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!IsWindow(box)) return false;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return true;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, 0);
    }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    API_TRACE(Windows, MessageBoxW, owner, text, caption, type);
    if (owner != nullptr && !IsWindow(owner)) return Fail(0, ERROR_INVALID_WINDOW_HANDLE);
    sim::BoxRecord record;
    record.owner = owner;
    record.caption = caption != nullptr ? caption : L"Error";
    record.text = text != nullptr ? text : L"";
    record.type = type;
    if (type & MB_USERICON) record.icon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    sim::MessageBoxes::Answer answer = sim::machine().boxes().Show(record);

    Box state;
    state.icon = BoxIcon(record);
    state.text = record.text;
    state.type = type;
    state.buttons = ButtonsOf(type);
    resources::DialogTemplate form;
    form.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    form.caption = record.caption.c_str();
    HWND box = CreateDialogIndirectParamW(nullptr, &form, owner, BoxProcedure,
                                          reinterpret_cast<LPARAM>(&state));
    if (box == nullptr) return 0;  // last error from the dialog's making
    // The default button takes the focus before the box shows (as the dialog manager gives it
    // before showing a dialog): the box's activation keeps it there.
    if (state.defaultButton != nullptr) SetFocus(state.defaultButton);
    ShowWindow(box, SW_SHOWNORMAL);
    // EnableWindow answers whether the owner was disabled before: only then it stays so.
    bool reenable = owner != nullptr && !EnableWindow(owner, FALSE);

    bool quit = false;
    int quitCode = 0;
    bool answered = ModalLoop(box, GetTickCount64() + answer.afterMs, quit, quitCode);

    if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(box)) DestroyWindow(box);
    if (quit) PostQuitMessage(quitCode);
    if (answered) return answer.id;
    return state.pressed != 0 ? state.pressed : IDCANCEL;
}
