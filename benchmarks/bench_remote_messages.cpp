// Encoding plus decoding through a dispatch's receive ring of a
// READ_BULK_RESPONSE carrying 20 pen reports, in messages per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "morvane/morvane-serial.h"

namespace {

// The encoder's write function takes no dispatch argument, so write_to_ring reaches the dispatch
// through this global; the benchmark sets it before the first send.
morvane_serial_dispatch *loopback = nullptr;

// The encoder's channel write feeds the same dispatch's ring.
morvane_error_code write_to_ring(const uint8_t *bytes, uint32_t length) {
    // Every encoded byte goes straight into the same dispatch's receive ring, so each send leaves
    // one whole message waiting for the following morvane_serial_get_message.
    return morvane_message_write_to_dispatch(loopback, bytes, length);
}

// All of the message's memory comes from calloc and malloc, and it is freed once by
// morvane_free_message after the loop. The path "1" ends in a zero because calloc of 2 bytes
// zeroes the second.
morvane_messages *bulk_of_pen_reports() {
    auto *message = static_cast<morvane_messages *>(std::calloc(1, sizeof(morvane_messages)));
    auto &r = message->read_bulk_resp;
    r.common.message_id = MORVANE_MESSAGE_READ_BULK_RESPONSE;
    r.common.seq_num = 10;
    r.path_len = 1;
    r.path = static_cast<char *>(std::calloc(1, 2));
    r.path[0] = '1';
    r.success = 1;
    r.report_count = 20;
    r.reports = static_cast<morvane_message_read_bulk_report *>(
        std::calloc(20, sizeof(morvane_message_read_bulk_report)));
    // Byte 2 of each report is its index, 0 to 19, so the 20 reports differ and the last one can
    // be checked after decoding.
    for (uint32_t i = 0; i < 20; ++i) {
        // A pen coordinate report: id 1, status, x, y, pressure.
        const uint8_t pen[] = {1, 0x81, static_cast<uint8_t>(i), 0x10, 0x20, 0x08, 0x40, 0x01};
        r.reports[i].report_id = 1;
        r.reports[i].report_len = sizeof pen;
        r.reports[i].report = static_cast<uint8_t *>(std::malloc(sizeof pen));
        std::memcpy(r.reports[i].report, pen, sizeof pen);
    }
    return message;
}

void BM_BulkResponseThroughRing(benchmark::State &state) {
    loopback =
        static_cast<morvane_serial_dispatch *>(std::calloc(1, sizeof(morvane_serial_dispatch)));
    morvane_message_create_dispatch(loopback);
    loopback->write_func = write_to_ring;
    morvane_messages *message = bulk_of_pen_reports();
    for (auto _ : state) {
        // A failed send or receive ends the loop, so decoded is never read when nothing came out
        // of the ring.
        if (morvane_serial_send_message(loopback, message) != MORVANE_CODE_SUCCESS) {
            state.SkipWithError("encoding failed");
            break;
        }
        morvane_messages *decoded = nullptr;
        if (morvane_serial_get_message(loopback, &decoded) != MORVANE_CODE_SUCCESS) {
            state.SkipWithError("decoding failed");
            break;
        }
        // Reading the last report's third byte makes the decoder's output live, so the decode
        // cannot be optimised away.
        benchmark::DoNotOptimize(decoded->read_bulk_resp.reports[19].report[2]);
        // Each decoded copy is freed inside the loop, so its free is part of every measured
        // message.
        morvane_free_message(decoded);
    }
    state.SetItemsProcessed(state.iterations());
    morvane_free_message(message);
    morvane_message_destroy_dispatch(loopback);
}
BENCHMARK(BM_BulkResponseThroughRing);

}  // namespace
