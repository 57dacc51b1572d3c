#pragma once
// An address as a line of the log file. The file stays ASCII, as earlier versions wrote and read it: each
// byte of a character beyond ASCII is written as "%XX" (upper-case hex of its UTF-8), and read back as the
// character. Reading decodes only what writing would have produced, so that every line, old or new, is
// written again exactly as it reads:
// - a run of "%XX" that spells one whole well-formed character beyond ASCII, in upper-case hex;
// - "%25" where the "%" it stands for would itself start such a run (or another such "%25"): an address
//   that held "%E4%BD%A0" as it is, is written "%25E4%BD%A0" and reads back as "%E4%BD%A0".
// Everything else ("%20", lower-case hex, a broken run, "%25" before ASCII) reads as it stands.
#include <string>
#include <string_view>

namespace velmora {

std::string EncodeLogLine(std::string_view text);
std::string DecodeLogLine(std::string_view line);

}  // namespace velmora
