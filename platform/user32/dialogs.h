// Inside the layer: placing top-level dialogs (user32/dialogs.cpp), for the framework's dialogs
// and the message box.
#pragma once

#include <winuser.h>

// Centres a top-level window over its owner, or over the work area when it has none (or the
// owner is hidden or minimised), and keeps it inside the work area.
void CentreOverOwner(HWND window);
