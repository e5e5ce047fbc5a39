// The control pipe's line format; see control_line.h.
#include "control_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

#include "common/shown_text.h"

namespace morvane::simpad {

namespace {

// A whole number of decimal digits up to `limit`, or nothing.
std::optional<long long> whole_number(const std::string &word, long long limit) {
    // Digits only, so there is no sign or space, and at most ten of them with leading zeros
    // counted. Such a value always fits a long long, so stoll() cannot overflow. For example,
    // "00000000001" has eleven characters and is refused.
    if (word.empty() || word.size() > 10 ||
        !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const long long value = std::stoll(word);
    // With INT_MAX as the limit, "4294967295" passes the ten-digit check but is refused here.
    if (value > limit)
        return std::nullopt;
    return value;
}

// Builds the range for the error message; with 3 pads it reads "numbers 0 to 2".
std::string pads_there_are(size_t pads) {
    if (pads == 1)
        return "there is 1 pad, number 0";
    return "there are " + std::to_string(pads) + " pads, numbers 0 to " + std::to_string(pads - 1);
}

}  // namespace

std::optional<ControlCommand> parse_control_line(const std::string &line, size_t pads,
                                                 std::string &error) {
    std::istringstream words(line);
    std::string name;
    std::string number;
    // The stream skips leading whitespace, so a line of only spaces or tabs has no first word and
    // counts as empty.
    if (!(words >> name)) {
        error = "empty line";
        return std::nullopt;
    }
    ControlCommand command;
    if (name == "input") {
        command.kind = ControlCommand::Kind::Input;
    } else if (name == "unplug") {
        command.kind = ControlCommand::Kind::Unplug;
    } else if (name == "replug") {
        command.kind = ControlCommand::Kind::Replug;
    } else if (name == "initialising") {
        command.kind = ControlCommand::Kind::Initialising;
    } else {
        error =
            "unknown command '" + tools::shown(name) + "' (input, unplug, replug, initialising)";
        return std::nullopt;
    }
    if (!(words >> number)) {
        error = name + " needs a pad number";
        return std::nullopt;
    }
    // LLONG_MAX adds no limit beyond the ten digits; the pad count is checked next, so an
    // oversized number is reported as a missing pad.
    const std::optional<long long> pad = whole_number(number, LLONG_MAX);
    if (!pad) {
        error = "'" + tools::shown(number) + "' is not a pad number";
        return std::nullopt;
    }
    if (*pad >= static_cast<long long>(pads)) {
        // The number is shown as read, which is safe to print as is because whole_number()
        // accepted digits only.
        error = "there is no pad " + number + "; " + pads_there_are(pads);
        return std::nullopt;
    }
    command.pad = static_cast<size_t>(*pad);

    std::string rest;
    // The rest of the line after the pad number, its leading space included, goes to whichever
    // check the command needs.
    std::getline(words, rest);
    // Only unplug and replug use this; their rest may hold nothing but whitespace.
    const bool nothing_more = rest.find_first_not_of(" \t\r") == std::string::npos;
    switch (command.kind) {
        case ControlCommand::Kind::Input: {
            // On failure, whatever parse_report() left in `error` is passed back as is.
            auto report = parse_report(rest, error);
            if (!report)
                return std::nullopt;
            command.report = std::move(*report);
            break;
        }
        case ControlCommand::Kind::Initialising: {
            std::istringstream reads_words(rest);
            std::string reads;
            std::string extra;
            reads_words >> reads;
            const std::optional<long long> count = whole_number(reads, INT_MAX);
            // One word exactly: a missing, non-numeric or over-INT_MAX count, or a second word,
            // all give this one message.
            if (!count || (reads_words >> extra)) {
                error = "initialising needs a pad number and a number of status reads";
                return std::nullopt;
            }
            // The count fits an int because whole_number() was given INT_MAX as its limit.
            command.reads = static_cast<int>(*count);
            break;
        }
        case ControlCommand::Kind::Unplug:
        case ControlCommand::Kind::Replug:
            if (!nothing_more) {
                error = name + " takes only a pad number";
                return std::nullopt;
            }
            break;
    }
    return command;
}

}  // namespace morvane::simpad
