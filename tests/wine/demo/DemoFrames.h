#pragma once
// Browser frames of the demonstration: top-level windows of class "IEFrame" that record the close
// request the engine posts, then go away as a browser frame does.
#include "shared/win32/WinInclude.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::demo {

struct Frame {
    std::string label;
    std::string url;
    HWND window = nullptr;
    double closedAt = -1;  // when WM_CLOSE arrived, or negative
};

class Frames {
  public:
    Frames();
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    // Destroys the frames that are still open.
    ~Frames();

    // Opens a frame with the caption; label names it in the output.
    Frame& Open(const std::string& label, const std::string& url, const std::string& caption);
    const std::vector<std::unique_ptr<Frame>>& All() const { return frames_; }
    void CloseAll();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    const std::string frameClass_;
    std::vector<std::unique_ptr<Frame>> frames_;
};

}  // namespace velmora::demo
