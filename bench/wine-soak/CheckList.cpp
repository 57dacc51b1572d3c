/*
 * Collects named checks with their problem texts and prints them in GoogleTest's console format,
 * followed by a passed and failed summary.
 */
#include "CheckList.h"

#include <cstdio>

namespace velmora::soak {

void CheckList::Add(const std::string& name, std::vector<std::string> problems) {
    checks_.push_back({name, std::move(problems)});
}

int CheckList::Print(const std::string& title) const {
    std::printf("[==========] %s\n", title.c_str());
    std::vector<std::string> failed;
    for (const Check& check : checks_) {
        std::printf("[ RUN      ] Soak.%s\n", check.name.c_str());
        for (const std::string& problem : check.problems) std::printf("    %s\n", problem.c_str());
        std::printf("%s Soak.%s\n", check.problems.empty() ? "[       OK ]" : "[  FAILED  ]",
                    check.name.c_str());
        // A check fails when it carries at least one problem; those problems were already printed
        // under its RUN line.
        if (!check.problems.empty()) failed.push_back(check.name);
    }
    std::printf("[==========] %zu tests ran.\n", checks_.size());
    std::printf("[  PASSED  ] %zu tests.\n", checks_.size() - failed.size());
    if (!failed.empty()) {
        std::printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
        for (const std::string& name : failed) std::printf("[  FAILED  ] Soak.%s\n", name.c_str());
    }
    std::fflush(stdout);
    // The count of failed checks, so the result is 0 only when every check passed.
    return static_cast<int>(failed.size());
}

std::vector<std::string> ExpectEqual(const std::string& what, long long expected, long long actual) {
    // Equal values give an empty list, which Add records as a passing check.
    if (expected == actual) return {};
    return {what + ": expected " + std::to_string(expected) + ", got " + std::to_string(actual)};
}

}  // namespace velmora::soak
