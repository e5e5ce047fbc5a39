// The listener that puts the process-wide state back before each test
// (each_test_reset.h): the environment and working folder as the suite
// started, then every registered reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/each_test_reset.h"

extern char **environ;

namespace morvane::testing {

namespace {

// The environment and working folder as the suite started: tests set
// variables (debug folders, TMPDIR, test hooks) and may fail before they
// put them back.
class StartingEnvironment {
  public:
    StartingEnvironment() {
        for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            std::string text(*entry);
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                variables_.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
        std::error_code ignored;
        folder_ = std::filesystem::current_path(ignored);
    }

    void restore() const {
        std::vector<std::string> names;
        for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const char *equals = std::strchr(*entry, '=');
            if (equals != nullptr)
                names.emplace_back(*entry, static_cast<size_t>(equals - *entry));
        }
        for (const std::string &name : names) ::unsetenv(name.c_str());
        for (const auto &[name, value] : variables_) ::setenv(name.c_str(), value.c_str(), 1);
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::current_path(folder_, ignored);
    }

  private:
    std::vector<std::pair<std::string, std::string>> variables_;
    std::filesystem::path folder_;
};

class ResetListener : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo &) override {
        environment_.restore();
        reset_process_state();
    }

  private:
    StartingEnvironment environment_;
};

}  // namespace

void install_reset_listener() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

}  // namespace morvane::testing
