#pragma once
// Cuts the single-byte text of a log file into lines as it is read, piece by piece.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::config {

// The longest address the browser takes; a longer log line is no address, and list controls choke on
// lines of many thousand characters.
inline constexpr size_t kLongestLogLine = 2083;

// A line ends at CR LF, at LF or at a lone CR, however the file was written; the line end is not part of
// the line. A line longer than the limit is cut there and the rest of it dropped, so that a file without
// line ends is never held whole.
class LineSplitter {
  public:
    using LineHandler = std::function<void(const std::string&)>;

    LineSplitter(size_t longest, LineHandler handler) : longest_(longest), handler_(std::move(handler)) {}

    void Feed(std::string_view piece);
    // The last line, when the text does not end with a line end.
    void Finish();

  private:
    void EndLine();

    size_t longest_;
    LineHandler handler_;
    std::string line_;
    bool started_ = false;  // a line has begun since the last line end
    bool afterCr_ = false;  // the last character was a CR, whose LF may come with the next piece
};

}  // namespace velmora::config
