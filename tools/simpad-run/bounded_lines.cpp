// Lines of bounded length; see bounded_lines.h.
#include "bounded_lines.h"

namespace morvane::simpad {

void BoundedLines::add(std::string_view bytes, const std::function<void(const Line &)> &each) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Only a line not already being skipped can overflow. It is filled to exactly kLongestLine
        // bytes before being handed on: 65,000 held plus a 1,000-byte piece keeps 536 bytes of the
        // piece.
        if (!skipping_ && pending_.size() + piece.size() > kLongestLine) {
            pending_.append(piece.substr(0, kLongestLine - pending_.size()));
            each({number_, pending_, true});
            pending_.clear();
            skipping_ = true;
        } else if (!skipping_) {
            pending_.append(piece);
        }
        // No newline in this piece, so the line stays held for the next add().
        if (end == std::string_view::npos)
            return;
        // A cut line was already handed on, so its newline only ends the skipping.
        if (!skipping_)
            each({number_, pending_, false});
        pending_.clear();
        skipping_ = false;
        ++number_;
        bytes.remove_prefix(end + 1);
    }
}

}  // namespace morvane::simpad
