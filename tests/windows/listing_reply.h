// A server's device list with one pad, alias "1", as it travels on the
// channel, answering the request whose sequence number bytes are given.
#pragma once

#include <cstdint>
#include <vector>

namespace morvane::windows::testing {

inline std::vector<uint8_t> one_pad_listing(const uint8_t *request_seq) {
    constexpr uint8_t kDeviceListResponse = 2;
    std::vector<uint8_t> reply{kDeviceListResponse, request_seq[0], request_seq[1], request_seq[2],
                               request_seq[3]};
    const auto field = [&](const char *text, uint8_t length) {
        reply.insert(reply.end(), {0, 0, 0, length});
        reply.insert(reply.end(), text, text + length);
    };
    reply.push_back(1);  // one device
    field("1", 1);
    reply.insert(reply.end(), {0x00, 0xa1, 0x05, 0x6a});  // product and vendor
    field("PAD", 3);
    field("MAKER", 5);
    return reply;
}

}  // namespace morvane::windows::testing
