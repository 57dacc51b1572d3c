#pragma once
// The invariants of the fuzz targets: a broken one names itself and stops the run as a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fakes/MemoryRegistryStore.h"
#include "shared/Schema.h"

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

// A value the fuzzer places: its key and value name in the store.
using StoreSlot = std::pair<std::string, std::string>;

// Fills the store from the rest of the input: values of any registry type and any bytes (up to 4 KiB),
// each at a slot the fuzzer picks.
inline void FillStore(FuzzedDataProvider& input, fakes::MemoryRegistryStore& store,
                      const std::vector<StoreSlot>& slots) {
    while (input.remaining_bytes() > 0) {
        const auto& [key, name] = slots[input.ConsumeIntegralInRange<size_t>(0, slots.size() - 1)];
        RawValue value;
        value.type = input.ConsumeIntegralInRange<int32_t>(0, 11);
        value.data = input.ConsumeRandomLengthString(4096);
        store.SetRaw(schema::kStoreRoot, key, name, value);
    }
}

}  // namespace velmora::fuzz

#define FUZZ_CHECK(condition) ((condition) ? void() : ::velmora::fuzz::Broken(__FILE__, __LINE__, #condition))
