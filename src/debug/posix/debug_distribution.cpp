// Linux distribution text for the start-up fingerprint, read from the
// release files' key/value lines.
#include "debug/debug_distribution.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "morvane/morvane-debug.h"
#include "morvane/morvane-list.h"

namespace morvane::debug {
namespace {

// This one buffer size is shared by read_line, first_line_of and read_key_value_pair_file.
constexpr int kLineBytes = 2048;  // 2047 characters and the zero

char *duplicate(const char *text, size_t length) {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Reads one line of at most 2047 characters without its line end; the rest of
// a longer line is skipped. False at the end of the file.
bool read_line(FILE *file, char (&line)[kLineBytes]) {
    if (std::fgets(line, kLineBytes, file) == nullptr)
        return false;
    size_t length = std::strlen(line);
    // A trailing newline means fgets got the whole line. Without one, the line filled the buffer
    // and the rest is skipped up to the next newline, or it was a last line with no line end,
    // where fgetc meets EOF at once.
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    } else {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    // Files with CRLF line ends still give lines without a trailing carriage return.
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
    return true;
}

bool is_distribution_key(const char *key) {
    return std::strcmp(key, "PRETTY_NAME") == 0 || std::strcmp(key, "DISTRIB_DESCRIPTION") == 0;
}

}  // namespace

std::string first_line_of(const char *path) {
    if (path == nullptr)
        return {};
    // The "e" in the mode is the glibc flag that opens the file close-on-exec.
    FILE *file = std::fopen(path, "re");
    if (file == nullptr)
        return {};
    char line[kLineBytes];
    std::string result;
    if (read_line(file, line))
        result = line;
    std::fclose(file);
    return result;
}

std::string distribution_from(std::span<const char *const> key_value_files,
                              const char *redhat_file) {
    // The files are tried in order, and the first file holding either key wins, with the first
    // matching line in that file. When none matches, the first line of the redhat file is used,
    // and failing that the fixed text.
    for (const char *path : key_value_files) {
        morvane_list *pairs = morvane_create_list();
        // An allocation failure ends the search and goes straight to the fallbacks.
        if (pairs == nullptr)
            break;
        bool found = false;
        std::string value;
        if (read_key_value_pair_file(path, pairs) != 0) {
            for (morvane_list_item *item = pairs->first; item != nullptr; item = item->next) {
                auto *pair = static_cast<key_value_pair *>(item->ptr);
                if (is_distribution_key(pair->key)) {
                    value = pair->value;
                    found = true;
                    break;
                }
            }
        }
        // The value was already copied into a std::string, so the list can be freed before it is
        // returned.
        free_keypair_list(pairs);
        if (found)
            return value;
    }
    std::string redhat = first_line_of(redhat_file);
    if (!redhat.empty())
        return redhat;
    return "Linux (Unknown)";
}

}  // namespace morvane::debug

extern "C" {

int read_key_value_pair_file(const char *path, morvane_list *list) {
    if (path == nullptr || list == nullptr)
        return 0;
    FILE *file = std::fopen(path, "re");
    if (file == nullptr)
        return 0;
    char line[morvane::debug::kLineBytes];
    while (morvane::debug::read_line(file, line)) {
        // Lines without '=' are skipped. The key is the text before the first '=', and the value
        // is everything after it.
        char *equals = std::strchr(line, '=');
        if (equals == nullptr)
            continue;
        const char *value = equals + 1;
        size_t value_length = std::strlen(value);
        // For PRETTY_NAME="Foo 9" the value is Foo 9. For "abc with no closing quote, it is abc.
        if (value[0] == '"') {
            // The text between the quotes; an unclosed quote takes the rest.
            ++value;
            const char *closing = std::strchr(value, '"');
            value_length =
                closing != nullptr ? static_cast<size_t>(closing - value) : std::strlen(value);
        }
        // calloc leaves key and value null, so the cleanup below can free whichever duplicate
        // succeeded.
        auto *pair = static_cast<key_value_pair *>(std::calloc(1, sizeof(key_value_pair)));
        if (pair == nullptr)
            break;
        pair->key = morvane::debug::duplicate(line, static_cast<size_t>(equals - line));
        pair->value = morvane::debug::duplicate(value, value_length);
        // A failure drops this pair and stops reading; pairs already added stay in the list, and
        // the result is still 1.
        if (pair->key == nullptr || pair->value == nullptr ||
            morvane_list_add(list, pair) == nullptr) {
            std::free(pair->key);
            std::free(pair->value);
            std::free(pair);
            break;
        }
    }
    std::fclose(file);
    // 1 only means the file was opened, even when reading stopped early.
    return 1;
}

void free_keypair_list(morvane_list *list) {
    if (list == nullptr)
        return;
    for (morvane_list_item *item = list->first; item != nullptr; item = item->next) {
        auto *pair = static_cast<key_value_pair *>(item->ptr);
        if (pair == nullptr)
            continue;
        std::free(pair->key);
        std::free(pair->value);
        std::free(pair);
    }
    morvane_list_free(list);
}

char *linux_get_redhat_distribution(void) {
    std::string line = morvane::debug::first_line_of(morvane::debug::kRedhatReleaseFile);
    if (line.empty())
        return nullptr;
    // The caller frees the copy; null means the file was missing or its first line was empty.
    return morvane::debug::duplicate(line.data(), line.size());
}

char *linux_get_distribution(void) {
    std::string text = morvane::debug::distribution_from(morvane::debug::kKeyValueReleaseFiles,
                                                         morvane::debug::kRedhatReleaseFile);
    // The fallback text is always non-empty, so null comes back only when the allocation fails.
    return morvane::debug::duplicate(text.data(), text.size());
}

}  // extern "C"
