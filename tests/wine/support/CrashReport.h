#pragma once
// A Wine program that crashes under a run script stops in Wine's debugger, which waits for ever in a
// session without a console: the run then hangs instead of failing. With this installed, a crash prints
// the exception and the frames of the crashing thread (module and offset, for addr2line or the module's
// exports) to stderr and ends the process with the exception code.
namespace velmora::winetest {

void InstallCrashReport();

}  // namespace velmora::winetest
