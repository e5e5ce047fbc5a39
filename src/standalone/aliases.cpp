// The alias table: each local device path is named to the client by the
// decimal text of a counter, for the life of the process.
#include <cstdlib>
#include <cstring>
#include <string>

#include "standalone/server.h"

using namespace morvane::standalone;

extern "C" {

char *morvane_get_device_alias(const char *path) {
    if (path == nullptr)
        return nullptr;
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->deviceAliasesMutex);
    for (morvane_list_item *item = s->deviceAliases->first; item != nullptr; item = item->next) {
        auto *entry = static_cast<morvane_remote_device_alias *>(item->ptr);
        if (std::strcmp(entry->path, path) == 0) {
            char *alias = copy_text(entry->alias);
            morvane_mutex_unlock(&s->deviceAliasesMutex);
            return alias;
        }
    }
    auto *entry = static_cast<morvane_remote_device_alias *>(
        std::calloc(1, sizeof(morvane_remote_device_alias)));
    char *alias = nullptr;
    if (entry != nullptr) {
        entry->path = copy_text(path);
        entry->alias = copy_text(std::to_string(s->aliasCounter).c_str());
        ++s->aliasCounter;
        morvane_list_add(s->deviceAliases, entry);
        alias = copy_text(entry->alias);
    }
    morvane_mutex_unlock(&s->deviceAliasesMutex);
    return alias;
}

char *morvane_lookup_device_path(const char *text) {
    if (text == nullptr)
        text = "";
    morvane_remote_server *s = morvane_remote_state();
    morvane_mutex_lock(&s->deviceAliasesMutex);
    for (morvane_list_item *item = s->deviceAliases->first; item != nullptr; item = item->next) {
        auto *entry = static_cast<morvane_remote_device_alias *>(item->ptr);
        if (std::strcmp(entry->alias, text) == 0) {
            char *path = copy_text(entry->path);
            morvane_mutex_unlock(&s->deviceAliasesMutex);
            return path;
        }
    }
    morvane_mutex_unlock(&s->deviceAliasesMutex);
    return copy_text(text);
}

}  // extern "C"
