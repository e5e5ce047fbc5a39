// The alias table: each local device path is named to the client by the
// decimal text of a counter, for the life of the process.
#include <cstdlib>
#include <cstring>
#include <string>

#include "standalone/server.h"

using namespace morvane::standalone;

namespace {

// A copy of `field` of the first entry whose `key` equals `text`, or null.
// Call with deviceAliasesMutex held.
char *find_copy(morvane_list *aliases, const char *text, char *morvane_remote_device_alias::*key,
                char *morvane_remote_device_alias::*field) {
    for (morvane_list_item *item = aliases->first; item != nullptr; item = item->next) {
        auto *entry = static_cast<morvane_remote_device_alias *>(item->ptr);
        if (std::strcmp(entry->*key, text) == 0)
            return copy_text(entry->*field);
    }
    return nullptr;
}

}  // namespace

extern "C" {

char *morvane_get_device_alias(const char *path) {
    if (path == nullptr)
        return nullptr;
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->deviceAliasesMutex);
    char *alias = find_copy(s->deviceAliases, path, &morvane_remote_device_alias::path,
                            &morvane_remote_device_alias::alias);
    if (alias == nullptr) {
        auto *entry = static_cast<morvane_remote_device_alias *>(
            std::calloc(1, sizeof(morvane_remote_device_alias)));
        if (entry != nullptr) {
            entry->path = copy_text(path);
            entry->alias = copy_text(std::to_string(s->aliasCounter).c_str());
            ++s->aliasCounter;
            morvane_list_add(s->deviceAliases, entry);
            alias = copy_text(entry->alias);
        }
    }
    morvane_mutex_unlock(&s->deviceAliasesMutex);
    return alias;
}

char *morvane_lookup_device_path(const char *text) {
    if (text == nullptr)
        text = "";
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->deviceAliasesMutex);
    char *path = find_copy(s->deviceAliases, text, &morvane_remote_device_alias::alias,
                           &morvane_remote_device_alias::path);
    morvane_mutex_unlock(&s->deviceAliasesMutex);
    return path != nullptr ? path : copy_text(text);
}

}  // extern "C"
