#pragma once
// The menu-marking subclass: it sits on the window that owns the toolbar's drop-down menus (our toolbar
// control) and marks the active entries when a menu opens. Its previous procedure and the mark picture
// exist once per thread, as the toolbars of one browser thread share them.
#include "shared/win32/WinInclude.h"

namespace velmora::toolbar::shell {

// Answers which positions of the opening menu get the mark.
using MarkedPositionsQuery = int (*)(HWND toolbar, int itemCount, int* positions, int capacity);

void SetMarkedPositionsQuery(MarkedPositionsQuery query);

// Puts the menu-marking procedure on toolbar, keeping the previous one; nothing when it is already there.
void InstallMenuMarks(HWND toolbar);
// Puts the kept procedure back when one is kept.
void RemoveMenuMarks(HWND toolbar);

// The thread's mark picture, made for the first window that keeps it and deleted with the last.
void KeepMenuMark();
void DropMenuMark();
HBITMAP MenuMark();

}  // namespace velmora::toolbar::shell
