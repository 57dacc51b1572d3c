#pragma once
// Owning wrappers, one per Win32 handle type, so that no path leaks a key, a kernel object or a window.
// COM references use Microsoft::WRL::ComPtr from <wrl/client.h>.
#include "shared/win32/WinInclude.h"

#include <utility>

namespace velmora::win32 {

// Owns a handle of one type; Traits says what "no handle" is and how it is released.
template <typename Traits>
class UniqueHandle {
  public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    Type Get() const { return handle_; }
    explicit operator bool() const { return Traits::IsValid(handle_); }

    // Gives up ownership without releasing.
    Type Release() { return std::exchange(handle_, Traits::Invalid()); }
    void Reset(Type handle = Traits::Invalid()) {
        Type old = std::exchange(handle_, handle);
        if (Traits::IsValid(old)) Traits::Close(old);
    }
    // For functions that return a handle through an out parameter; releases the one held first.
    Type* Put() {
        Reset();
        return &handle_;
    }

  private:
    Type handle_ = Traits::Invalid();
};

// The handles whose "none" is NULL; each traits type below adds how its handle is released.
template <typename T>
struct NullIsNone {
    using Type = T;
    static T Invalid() { return nullptr; }
    static bool IsValid(T handle) { return handle != nullptr; }
};

struct RegKeyTraits : NullIsNone<HKEY> {
    static void Close(HKEY key) { RegCloseKey(key); }
};

// Kernel objects that report failure as INVALID_HANDLE_VALUE (files) or NULL (most others).
struct KernelHandleTraits : NullIsNone<HANDLE> {
    static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};

// A window this code created and must destroy; windows it only looks at are plain HWNDs.
struct OwnedWindowTraits : NullIsNone<HWND> {
    static void Close(HWND window) { DestroyWindow(window); }
};

struct GdiObjectTraits : NullIsNone<HGDIOBJ> {
    static void Close(HGDIOBJ object) { DeleteObject(object); }
};

// A device context from CreateCompatibleDC or CreateDC (GetDC's are released, not deleted).
struct MemoryDcTraits : NullIsNone<HDC> {
    static void Close(HDC dc) { DeleteDC(dc); }
};

// A WinEvent hook this code set.
struct WinEventHookTraits : NullIsNone<HWINEVENTHOOK> {
    static void Close(HWINEVENTHOOK hook) { UnhookWinEvent(hook); }
};

using UniqueHKey = UniqueHandle<RegKeyTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueHwnd = UniqueHandle<OwnedWindowTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueWinEventHook = UniqueHandle<WinEventHookTraits>;

}  // namespace velmora::win32
