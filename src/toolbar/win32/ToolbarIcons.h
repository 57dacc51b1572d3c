#pragma once
// The pictures of the toolbar, drawn in code: the button images (18 x 18 in 20 x 20 cells on the mask
// colour) and the menu mark (13 x 13, a black dot on white).
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

namespace velmora::toolbar::shell {

inline constexpr COLORREF kMaskColour = RGB(192, 192, 192);
inline constexpr int kCell = 20;

// Image positions in both lists.
enum ToolbarImage { kImagePause = 0, kImageConfig = 1, kImageSearch = 2 };

// "pause", "config", "search", in that order.
HIMAGELIST CreateButtonImages();
// One image, "pause", greyed.
HIMAGELIST CreateDisabledImages();
// The menu mark; the caller deletes it.
HBITMAP CreateMenuMark();

}  // namespace velmora::toolbar::shell
