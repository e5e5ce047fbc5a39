// hidapi_probe: what a program built on hidapi (hidraw backend) sees of the
// pads on this machine. Run under simpad-run, it shows whether the simulated
// pads look like real ones to programs other than this library.
//
//   hidapi_probe [--feature ID:LENGTH]... [--inputs N]
//
// Prints, one line each: every listed HID device, the strings of each device
// opened by its path, the feature reports asked for from each device, and
// the first N input reports of the first device. Exit status 0 when every
// step succeeded.
#include <hidapi/hidapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/hex_text.h"
#include "support/slowdown.h"

namespace {

struct Options {
    std::vector<std::pair<int, int>> features;  // id, length (id included)
    int inputs = 0;
};

bool parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (word == "--feature") {
            int id = 0;
            int length = 0;
            if (std::sscanf(value, "%d:%d", &id, &length) != 2 || id < 1 || id > 255 ||
                length < 1 || length > 4096)
                return false;
            options.features.emplace_back(id, length);
        } else if (word == "--inputs") {
            options.inputs = std::atoi(value);
        } else {
            return false;
        }
    }
    return true;
}

// hidapi hands out wide strings; the pads' strings are ASCII.
std::string narrow(const wchar_t *text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text > 0 && *text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

bool show_open(const std::string &path, const Options &options, bool read_inputs) {
    hid_device *device = hid_open_path(path.c_str());
    if (device == nullptr) {
        std::printf("open %s failed: %s\n", path.c_str(), narrow(hid_error(nullptr)).c_str());
        return false;
    }
    bool ok = true;
    wchar_t manufacturer[128] = {};
    wchar_t product[128] = {};
    wchar_t serial[128] = {};
    ok = hid_get_manufacturer_string(device, manufacturer, 128) == 0 && ok;
    ok = hid_get_product_string(device, product, 128) == 0 && ok;
    ok = hid_get_serial_number_string(device, serial, 128) == 0 && ok;
    std::printf("open %s manufacturer=\"%s\" product=\"%s\" serial=\"%s\"\n", path.c_str(),
                narrow(manufacturer).c_str(), narrow(product).c_str(), narrow(serial).c_str());
    for (const auto &[id, length] : options.features) {
        std::vector<unsigned char> buffer(static_cast<size_t>(length), 0);
        buffer[0] = static_cast<unsigned char>(id);
        const int got = hid_get_feature_report(device, buffer.data(), buffer.size());
        if (got < 0) {
            std::printf("feature %s %d failed: %s\n", path.c_str(), id,
                        narrow(hid_error(device)).c_str());
            ok = false;
            continue;
        }
        std::printf(
            "feature %s %d %s\n", path.c_str(), id,
            morvane::test_support::hex_text(buffer.data(), static_cast<size_t>(got)).c_str());
    }
    for (int i = 0; read_inputs && i < options.inputs; ++i) {
        unsigned char buffer[512];
        const int got = hid_read_timeout(
            device, buffer, sizeof buffer,
            static_cast<int>(morvane::testing::patience(std::chrono::seconds(5)).count()));
        if (got <= 0) {
            std::printf("input %s failed after %d reports\n", path.c_str(), i);
            ok = false;
            break;
        }
        std::printf("input %s %s\n", path.c_str(),
                    morvane::test_support::hex_text(buffer, static_cast<size_t>(got)).c_str());
    }
    hid_close(device);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: hidapi_probe [--feature ID:LENGTH]... [--inputs N]\n");
        return 2;
    }
    if (hid_init() != 0)
        return 1;
    std::vector<std::string> paths;
    hid_device_info *all = hid_enumerate(0, 0);
    for (const hid_device_info *info = all; info != nullptr; info = info->next) {
        std::printf(
            "device %s vendor=%04x product=%04x release=%04x interface=%d bus=%d "
            "usage=%04x:%04x manufacturer=\"%s\" product=\"%s\" serial=\"%s\"\n",
            info->path, info->vendor_id, info->product_id, info->release_number,
            info->interface_number, static_cast<int>(info->bus_type), info->usage_page, info->usage,
            narrow(info->manufacturer_string).c_str(), narrow(info->product_string).c_str(),
            narrow(info->serial_number).c_str());
        paths.emplace_back(info->path);
    }
    hid_free_enumeration(all);
    bool ok = !paths.empty();
    for (size_t i = 0; i < paths.size(); ++i) ok = show_open(paths[i], options, i == 0) && ok;
    std::fflush(stdout);
    hid_exit();
    return ok ? 0 : 1;
}
