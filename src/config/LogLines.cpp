#include "config/LogLines.h"

namespace velmora::config {

void LineSplitter::Feed(std::string_view piece) {
    for (const char c : piece) {
        const bool lfOfCrLf = afterCr_ && c == '\n';
        afterCr_ = c == '\r';
        if (lfOfCrLf) continue;
        if (c == '\r' || c == '\n') {
            EndLine();
            continue;
        }
        started_ = true;
        if (line_.size() < longest_) line_.push_back(c);
    }
}

void LineSplitter::Finish() {
    if (started_) EndLine();
    afterCr_ = false;
}

void LineSplitter::EndLine() {
    handler_(line_);
    line_.clear();
    started_ = false;
}

}  // namespace velmora::config
