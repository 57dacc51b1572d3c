#include "toolbar/win32/ToolbarIcons.h"

#include <functional>

namespace velmora::toolbar::shell {
namespace {

// A 24-bit bitmap of the given size at 96 DPI, made at the screen's DPI, filled with background and drawn
// on by paint in 96-DPI coordinates, which the device context scales.
HBITMAP Draw(int width96, int height96, COLORREF background, const std::function<void(HDC)>& paint) {
    const int width = ScaleForDpi(width96);
    const int height = ScaleForDpi(height96);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr || dc == nullptr) {
        if (dc != nullptr) DeleteDC(dc);
        return bitmap;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH fill = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    const int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
    const float scale = static_cast<float>(ScreenDpi()) / 96.0f;
    const XFORM transform{scale, 0.0f, 0.0f, scale, 0.0f, 0.0f};
    SetWorldTransform(dc, &transform);
    paint(dc);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Runs paint with a pen and a brush of these colours selected.
void WithColours(HDC dc, COLORREF pen, int penWidth, COLORREF brush, const std::function<void()>& paint) {
    HPEN p = CreatePen(PS_SOLID, penWidth, pen);
    HBRUSH b = CreateSolidBrush(brush);
    HGDIOBJ oldPen = SelectObject(dc, p);
    HGDIOBJ oldBrush = SelectObject(dc, b);
    paint();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(p);
    DeleteObject(b);
}

// The icons lie at (1, 1) to (19, 19) of their cell.
void PaintPause(HDC dc, COLORREF face, COLORREF bars) {
    WithColours(dc, RGB(40, 40, 40), 1, face, [&] { RoundRect(dc, 1, 1, 19, 19, 6, 6); });
    WithColours(dc, bars, 1, bars, [&] {
        Rectangle(dc, 6, 5, 9, 15);
        Rectangle(dc, 11, 5, 14, 15);
    });
}

void PaintConfig(HDC dc) {
    // A gear: eight teeth around a ring with a hole.
    WithColours(dc, RGB(30, 60, 120), 3, RGB(30, 60, 120), [&] {
        const POINT spokes[4][2] = {
            {{10, 1}, {10, 19}}, {{1, 10}, {19, 10}}, {{4, 4}, {16, 16}}, {{16, 4}, {4, 16}}};
        for (const auto& spoke : spokes) {
            MoveToEx(dc, spoke[0].x, spoke[0].y, nullptr);
            LineTo(dc, spoke[1].x, spoke[1].y);
        }
    });
    WithColours(dc, RGB(30, 60, 120), 1, RGB(70, 120, 200), [&] { Ellipse(dc, 4, 4, 17, 17); });
    WithColours(dc, RGB(30, 60, 120), 1, kMaskColour, [&] { Ellipse(dc, 8, 8, 13, 13); });
}

void PaintSearch(HDC dc) {
    // A magnifying glass: a lens with a handle to the lower right.
    WithColours(dc, RGB(90, 50, 10), 3, RGB(90, 50, 10), [&] {
        MoveToEx(dc, 12, 12, nullptr);
        LineTo(dc, 18, 18);
    });
    WithColours(dc, RGB(20, 20, 20), 2, RGB(200, 230, 255), [&] { Ellipse(dc, 2, 2, 14, 14); });
}

void PaintBlocked(HDC dc) {
    // A small window, its title bar blue, struck through by a red bar.
    WithColours(dc, RGB(40, 40, 40), 1, RGB(255, 255, 255), [&] { Rectangle(dc, 2, 3, 17, 16); });
    WithColours(dc, RGB(30, 60, 120), 1, RGB(30, 60, 120), [&] { Rectangle(dc, 2, 3, 17, 6); });
    WithColours(dc, RGB(200, 20, 20), 3, RGB(200, 20, 20), [&] {
        MoveToEx(dc, 4, 17, nullptr);
        LineTo(dc, 17, 4);
    });
}

void AddImage(HIMAGELIST list, const std::function<void(HDC)>& paint) {
    HBITMAP bitmap = Draw(kCell, kCell, kMaskColour, paint);
    if (bitmap == nullptr) return;
    ImageList_AddMasked(list, bitmap, kMaskColour);
    DeleteObject(bitmap);
}

// Trivially destructible, so that nothing runs at thread exit inside the library.
thread_local ButtonImages t_images;
thread_local int t_imageUsers = 0;

HIMAGELIST CreateButtonImages() {
    const int cell = ScaleForDpi(kCell);
    HIMAGELIST list = ImageList_Create(cell, cell, ILC_COLOR24 | ILC_MASK, 4, 0);
    if (list == nullptr) return nullptr;
    AddImage(list, [](HDC dc) { PaintPause(dc, RGB(255, 220, 120), RGB(180, 30, 30)); });
    AddImage(list, PaintConfig);
    AddImage(list, PaintSearch);
    AddImage(list, PaintBlocked);
    return list;
}

HIMAGELIST CreateDisabledImages() {
    const int cell = ScaleForDpi(kCell);
    HIMAGELIST list = ImageList_Create(cell, cell, ILC_COLOR24 | ILC_MASK, 1, 0);
    if (list == nullptr) return nullptr;
    AddImage(list, [](HDC dc) { PaintPause(dc, RGB(224, 224, 224), RGB(150, 150, 150)); });
    return list;
}

}  // namespace

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int ScaleForDpi(int pixelsAt96) {
    return MulDiv(pixelsAt96, ScreenDpi(), 96);
}

ButtonImages KeepButtonImages() {
    if (t_imageUsers++ == 0) t_images = {CreateButtonImages(), CreateDisabledImages()};
    return t_images;
}

void DropButtonImages() {
    if (t_imageUsers == 0 || --t_imageUsers > 0) return;
    if (t_images.normal != nullptr) ImageList_Destroy(t_images.normal);
    if (t_images.disabled != nullptr) ImageList_Destroy(t_images.disabled);
    t_images = {};
}

HBITMAP CreateMenuMark() {
    return Draw(13, 13, RGB(255, 255, 255), [](HDC dc) {
        WithColours(dc, RGB(0, 0, 0), 1, RGB(0, 0, 0), [&] { Ellipse(dc, 3, 3, 10, 10); });
    });
}

}  // namespace velmora::toolbar::shell
