// The catalog of feature reports: every entry's layouts describe that
// report, and lookups find exactly the catalogued ids.
#include <gtest/gtest.h>

#include <set>

#include "reports/report_catalog.h"

namespace {

using morvane::report::catalog;
using morvane::report::CatalogEntry;
using morvane::report::Direction;
using morvane::report::find_report;

// Each layout must carry its entry's id, be at least one byte long, and keep every field's offset
// plus width within that length.
TEST(ReportCatalog, EveryLayoutCarriesItsEntrysReportIdAndFitsTheBuffer) {
    for (const CatalogEntry &entry : catalog()) {
        SCOPED_TRACE(entry.name);
        // An entry may lack a read or a write layout, and a missing one is skipped.
        for (const morvane::report::Layout *layout : {entry.read, entry.write}) {
            if (layout == nullptr)
                continue;
            EXPECT_EQ(layout->report_id, entry.report_id);
            EXPECT_GE(layout->length, 1u);
            for (const auto &field : layout->fields)
                EXPECT_LE(field.wire.offset + field.wire.width, layout->length) << field.label;
        }
    }
}

TEST(ReportCatalog, DirectionsMatchTheLayoutsGiven) {
    for (const CatalogEntry &entry : catalog()) {
        SCOPED_TRACE(entry.name);
        // direction is a bit set: a read layout needs the Read bit, and a write layout needs the
        // Write bit.
        const auto direction = static_cast<int>(entry.direction);
        if (entry.read != nullptr) {
            EXPECT_NE(direction & static_cast<int>(Direction::Read), 0);
        }
        if (entry.write != nullptr) {
            EXPECT_NE(direction & static_cast<int>(Direction::Write), 0);
        }
    }
}

TEST(ReportCatalog, FindsEachCataloguedIdAndNothingElse) {
    std::set<int> ids;
    for (const CatalogEntry &entry : catalog()) {
        // insert().second is false on a repeated id, so duplicate ids fail here. find_report must
        // return this very entry.
        EXPECT_TRUE(ids.insert(entry.report_id).second) << int(entry.report_id);
        EXPECT_EQ(find_report(entry.report_id), &entry);
    }
    // Every id from 0 to 255 that is not in the catalog must look up as nullptr.
    for (int id = 0; id <= 255; ++id)
        if (!ids.contains(id)) {
            EXPECT_EQ(find_report(static_cast<uint8_t>(id)), nullptr) << id;
        }
}

// The codecs use the catalogued objects themselves.
TEST(ReportCatalog, ListsTheLayoutObjectsTheCodecsUse) {
    // Compares addresses, so the catalog must point at the same layout objects, not at copies.
    EXPECT_EQ(find_report(100)->read, &morvane::layouts::display_info);
    EXPECT_EQ(find_report(91)->read, &morvane::layouts::output_configuration_read);
    EXPECT_EQ(find_report(91)->write, &morvane::layouts::output_configuration_write);
    EXPECT_EQ(find_report(13)->read, &morvane::layouts::device_status);
}

}  // namespace
