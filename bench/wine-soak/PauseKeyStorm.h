#pragma once
// Presses of the configured pause key, typed with SendInput from a thread of their own as from another
// application, for the engine's keyboard hook to see.
#include "shared/win32/WinInclude.h"

#include <string>
#include <thread>

namespace velmora::soak {

// The virtual key whose name, as the system names keys, is keyName (ignoring case); 0 when none is.
WORD VirtualKeyNamed(const std::string& keyName);

class PauseKeyStorm {
  public:
    // Starts typing: presses key down and up, every intervalMs, presses times.
    PauseKeyStorm(WORD key, int presses, DWORD intervalMs);
    PauseKeyStorm(const PauseKeyStorm&) = delete;
    PauseKeyStorm& operator=(const PauseKeyStorm&) = delete;
    ~PauseKeyStorm();

    // Waits for the last press; the number of key transitions SendInput took.
    int Finish();

  private:
    int typed_ = 0;
    std::thread typist_;
};

}  // namespace velmora::soak
