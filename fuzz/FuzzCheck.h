#pragma once
// The invariants of the fuzz targets: a broken one names itself and stops the run as a finding.
#include <cstdio>

namespace velmora::fuzz {

[[noreturn]] inline void Broken(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, condition);
    __builtin_trap();
}

// One step of a program whose operations trap their own errors: anything escaping is a finding.
template <typename Step>
void Run(Step step) {
    try {
        step();
    } catch (...) {
        __builtin_trap();
    }
}

}  // namespace velmora::fuzz

#define FUZZ_CHECK(condition) ((condition) ? void() : ::velmora::fuzz::Broken(__FILE__, __LINE__, #condition))
