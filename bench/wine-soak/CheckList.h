#pragma once
// The soak run's verdicts, printed as GoogleTest prints its tests, so that the test command counts them.
#include <string>
#include <vector>

namespace velmora::soak {

class CheckList {
  public:
    // A check passes when it has no problems.
    void Add(const std::string& name, std::vector<std::string> problems);
    // Prints every check and the summary; returns the number of failed checks.
    int Print(const std::string& title) const;

  private:
    struct Check {
        std::string name;
        std::vector<std::string> problems;
    };
    std::vector<Check> checks_;
};

// "what: expected N, got M" when they differ; nothing when they agree.
std::vector<std::string> ExpectEqual(const std::string& what, long long expected, long long actual);

}  // namespace velmora::soak
