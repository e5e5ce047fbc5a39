// One page of a firmware image (report 25) and the download status (29).
// The caller pages the image, computes the checksums and sequences the
// download; these only send what they are handed.
#include "base/log.h"
#include "morvane/morvane-maintenance.h"
#include "reports/report_catalog.h"
#include "reports/report_family.h"

namespace {

using morvane::report::Field;
using morvane::report::Layout;
using morvane::report::Print;

using Page = morvane_hid_feature_firmware_download;
constexpr Field kPageFields[] = {
    {"address", MORVANE_MEMBER(Page, address), morvane::report::le32_at(1), Print::None},
    {"data", MORVANE_MEMBER(Page, data), morvane::report::bytes_at(5, 128), Print::None},
    {"checksum", MORVANE_MEMBER(Page, checksum), morvane::report::u8_at(133), Print::None},
};
// Write only: no printer, so no header.
constexpr Layout kPage{25, 134, "", 0, kPageFields};

using DownloadStatus = morvane_hid_feature_download_command_status;
constexpr Field kDownloadStatusFields[] = {
    {"command_status", MORVANE_MEMBER(DownloadStatus, command_status), morvane::report::le16_at(1),
     Print::None},
};
constexpr Layout kDownloadStatus{29, 3, "", 0, kDownloadStatusFields};

}  // namespace

namespace morvane::layouts {

constexpr report::Layout firmware_page = kPage;
constexpr report::Layout download_status = kDownloadStatus;

}  // namespace morvane::layouts

extern "C" {

morvane_error_code morvane_set_firmware(morvane_device *device,
                                        morvane_hid_feature_firmware_download report) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::report::set_record(device, morvane::layouts::firmware_page, report);
}

morvane_error_code morvane_set_firmware_download_status(
    morvane_device *device, morvane_hid_feature_download_command_status report) {
    MORVANE_FUNCTION_SCOPE();
    return morvane::report::set_record(device, morvane::layouts::download_status, report);
}

}  // extern "C"
