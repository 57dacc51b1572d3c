#pragma once
// The focus-tracking subclass of the search box: the box's edit field reports its focus changes to the
// box with WM_COMMAND, and the subclass passes them to the band's input-object callback. Both window
// properties hold full pointers.
#include "shared/win32/WinInclude.h"

#include "Osprybar.h"

namespace velmora::toolbar::shell {

// callback is not a counted reference: UntrackFocus must run before it goes away.
void TrackFocus(HWND window, _IInputObjectCallback* callback);
void UntrackFocus(HWND window);

}  // namespace velmora::toolbar::shell
