#pragma once
#include "shared/win32/WinInclude.h"

#include <vector>

namespace velmora::browser {

// Wine's text shaping keeps one cache per font in a process-wide list. When two threads create the cache
// of the same font at once, the one that loses frees its own cache but leaves it in the list, and the next
// lookup reads freed memory (an edit control's SetWindowText crashed that way). Every browser thread draws
// and edits text in the same few fonts, so the host creates their caches once, before any browser window
// exists, and holds them for the life of the process: later lookups find them and never create one.
void HoldShapingCaches(const std::vector<LOGFONTW>& pageFonts);

}  // namespace velmora::browser
