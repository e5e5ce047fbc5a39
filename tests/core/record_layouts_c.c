/* The C compiler's view of the public records (record_layouts.def). */
#include "core/record_layouts.h"

#define MORVANE_RECORD(record) {#record, sizeof(record)},
#define MORVANE_MEMBER(record, member) {#record "." #member, offsetof(record, member)},

const morvane_layout_entry morvane_c_record_layouts[] = {
#include "core/record_layouts.def"
};

const size_t morvane_c_record_layout_count =
    sizeof morvane_c_record_layouts / sizeof morvane_c_record_layouts[0];
