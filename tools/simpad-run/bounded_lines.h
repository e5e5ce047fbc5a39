// Splits text that arrives in pieces (from the control pipe) into numbered
// lines, holding at most kLongestLine bytes of a line: a longer line is
// handed on cut, once, and the rest of it is skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::simpad {

class BoundedLines {
  public:
    // The longest line handed on whole, its newline not counted.
    static constexpr size_t kLongestLine = 64 * 1024;

    struct Line {
        size_t number = 0;      // counted from 1
        std::string_view text;  // without its newline; its first kLongestLine bytes when cut
        bool cut = false;
    };

    // Takes the next `bytes` and hands `each` every line they complete, and
    // a line that grows longer than kLongestLine as soon as it does.
    void add(std::string_view bytes, const std::function<void(const Line &)> &each);
    // The bytes of the unfinished line held, at most kLongestLine.
    size_t held() const { return pending_.size(); }

  private:
    std::string pending_;
    size_t number_ = 1;
    bool skipping_ = false;  // the rest of a cut line
};

}  // namespace morvane::simpad
