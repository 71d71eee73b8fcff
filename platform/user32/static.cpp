// Windows: the Static control (text, pictures, frames and owner-draw statics).
#include "platform/user32/classes.h"
#include "platform/user32/icons.h"
#include <winuser.h>

namespace {

bool OwnerDraw(UINT style) {
    return (style & SS_TYPEMASK) == SS_OWNERDRAW;
}

bool IconStatic(UINT style) {
    return (style & SS_TYPEMASK) == SS_ICON;
}

// An icon static's icon lives in its extra window bytes.
HICON IconOf(HWND control) {
    return reinterpret_cast<HICON>(GetWindowLongPtrW(control, 0));
}

// The icon a creation's window name names in the creating module: a name, or the ordinal form
// 0xFFFF followed by the id.
HICON NamedIcon(const CREATESTRUCTW& cs) {
    LPCWSTR name = cs.lpszName;
    if (name == nullptr || name[0] == 0) return nullptr;
    if (name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
    return LoadIconW(cs.hInstance, name);
}

// The control takes the size of its icon.
void FitIcon(HWND control) {
    cairo_surface_t* picture = IconPicture(IconOf(control));
    if (picture == nullptr) return;
    SetWindowPos(control, nullptr, 0, 0, cairo_image_surface_get_width(picture),
                 cairo_image_surface_get_height(picture),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    cairo_surface_destroy(picture);
}

// Text statics: how DrawTextW lays out each type's text.
UINT TextFormat(UINT style) {
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            format = DT_CENTER | DT_WORDBREAK;
            break;
        case SS_RIGHT:
            format = DT_RIGHT | DT_WORDBREAK;
            break;
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP:
            format = DT_LEFT | DT_SINGLELINE;
            break;
        default:
            format = DT_LEFT | DT_WORDBREAK;
            break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
    return format;
}

// Rectangles and frames: their colour, or nothing for other types.
int ShapeColor(UINT type) {
    switch (type) {
        case SS_BLACKRECT:
        case SS_BLACKFRAME:
            return COLOR_WINDOWFRAME;
        case SS_GRAYRECT:
        case SS_GRAYFRAME:
            return COLOR_BTNSHADOW;
        case SS_WHITERECT:
        case SS_WHITEFRAME:
            return COLOR_BTNHIGHLIGHT;
        default:
            return -1;
    }
}

// The one paint routine: an owner-draw static has its parent draw it; the others draw their
// text on the face colour, their rectangle, frame or etched line.
void Paint(HWND control, HDC dc, UINT style) {
    const bool enabled = IsWindowEnabled(control) != FALSE;
    if (OwnerDraw(style)) {
        SendDrawItem(control, dc, ODT_STATIC, ODA_DRAWENTIRE, enabled ? 0 : ODS_DISABLED);
        return;
    }
    RECT client{};
    GetClientRect(control, &client);
    const UINT type = style & SS_TYPEMASK;
    const int shape = ShapeColor(type);
    if (shape >= 0) {
        if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT)
            FillRect(dc, &client, GetSysColorBrush(shape));
        else
            FrameRect(dc, &client, GetSysColorBrush(shape));
        return;
    }
    if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
        UINT sides = type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
        DrawEdge(dc, &client, EDGE_ETCHED, sides);
        return;
    }
    if (type == SS_ICON) {
        // The icon at the top left, on the face colour.
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        if (HICON icon = IconOf(control)) DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (type == SS_BITMAP) return;  // (no bitmaps of their own yet)
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT text = client;
    if (style & SS_SUNKEN) DrawEdge(dc, &text, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    HGDIOBJ font = BeginControlDrawing(dc);
    ControlText(dc, WindowText(control), text, TextFormat(style), enabled,
                GetSysColor(COLOR_WINDOWTEXT));
    ControlDrawingDone(dc, font);
}

// A new text or enabled state shows at once on an owner-draw static, later on the others.
void Changed(HWND control, UINT style) {
    if (OwnerDraw(style))
        RedrawNow(control);
    else
        InvalidateRect(control, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT style = static_cast<UINT>(GetWindowLongPtrW(window, GWL_STYLE));
    switch (message) {
        case WM_NCCREATE:
            if (IconStatic(style) && lParam != 0) {
                // The window name names the icon; the control keeps no text.
                CREATESTRUCTW named = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
                SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(NamedIcon(named)));
                named.lpszName = L"";
                return DefWindowProcW(window, message, wParam, reinterpret_cast<LPARAM>(&named));
            }
            break;
        case WM_CREATE:
            if (IconStatic(style)) FitIcon(window);
            break;
        case STM_GETICON:
            return IconStatic(style) ? reinterpret_cast<LRESULT>(IconOf(window)) : 0;
        case WM_NCHITTEST:
            // Without SS_NOTIFY the mouse passes through to what lies beneath.
            if (!(style & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        case WM_LBUTTONDOWN:
            if (style & SS_NOTIFY) NotifyParent(window, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (style & SS_NOTIFY) NotifyParent(window, STN_DBLCLK);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcW(window, message, wParam, lParam);
            Changed(window, style);
            return result;
        }
        case WM_ENABLE:
            Changed(window, style);
            return 0;
        case WM_PRINTCLIENT:
            Paint(window, reinterpret_cast<HDC>(wParam), style);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr) {
                Paint(window, dc, style);
                EndPaint(window, &paint);
            }
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
