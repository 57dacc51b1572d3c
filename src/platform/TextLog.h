#pragma once
#include <memory>
#include <string>

namespace velmora {

// An open single-byte text file; closing it is destroying it.
class TextLogStream {
  public:
    virtual ~TextLogStream() = default;
    // Writes the text followed by CR LF and makes it visible to readers at once.
    virtual bool WriteLine(const std::string& text) = 0;
};

// Port: the files of the program.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // The folder of the running executable, without a trailing backslash.
    virtual std::string ExeFolder() = 0;
    // Creates or empties the file and opens it for writing, readable by other processes meanwhile.
    // Nothing when it cannot be opened.
    virtual std::unique_ptr<TextLogStream> CreateLog(const std::string& path) = 0;
};

}  // namespace velmora
