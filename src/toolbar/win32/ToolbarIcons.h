#pragma once
// The pictures of the toolbar, drawn in code: the button images (18 x 18 in 20 x 20 cells on the mask
// colour) and the menu mark (13 x 13, a black dot on white), all at 96 DPI and drawn larger, not stretched,
// at the screen's DPI.
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

namespace velmora::toolbar::shell {

inline constexpr COLORREF kMaskColour = RGB(192, 192, 192);
inline constexpr int kCell = 20;

// The screen's DPI (96 when it cannot be read), and a length of 96-DPI pixels at that DPI.
int ScreenDpi();
int ScaleForDpi(int pixelsAt96);

// Image positions in both lists.
enum ToolbarImage { kImagePause = 0, kImageConfig = 1, kImageSearch = 2, kImageBlocked = 3 };

struct ButtonImages {
    HIMAGELIST normal = nullptr;    // "pause", "config", "search", "blocked", in that order
    HIMAGELIST disabled = nullptr;  // one image, "pause", greyed
};
// The button images of this thread, made for its first toolbar window that keeps them and destroyed with
// the last: the toolbars of one browser thread share them (an image list draws through a device context of
// its own, which one thread at a time may use).
ButtonImages KeepButtonImages();
void DropButtonImages();
// The menu mark; the caller deletes it.
HBITMAP CreateMenuMark();

}  // namespace velmora::toolbar::shell
