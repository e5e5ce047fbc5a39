/*
 * Picks message boxes out of captured output: each line starting "[message box] icon=" is split at
 * the first " caption=" and the next " text=". Lines missing either marker are skipped.
 */
#include "output_capture.h"

#include <sstream>

namespace morvane::pdf::standin {

std::vector<MessageBox> message_boxes(const std::string &text) {
    std::vector<MessageBox> boxes;
    std::istringstream in(text);
    std::string line;
    const std::string head = "[message box] icon=";
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) != 0) {
            continue;
        }
        std::string rest = line.substr(head.size());
        std::size_t cap = rest.find(" caption=");
        std::size_t txt = rest.find(" text=", cap);
        if (cap == std::string::npos || txt == std::string::npos) {
            continue;
        }
        // 9 and 6 are the lengths of " caption=" and " text=".
        boxes.push_back(MessageBox{rest.substr(0, cap), rest.substr(cap + 9, txt - cap - 9),
                                   rest.substr(txt + 6)});
    }
    return boxes;
}

}  // namespace morvane::pdf::standin
