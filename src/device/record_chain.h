// A device list being built by a driver's listing: the records appended so
// far are freed with the driver's own free function unless the whole chain
// is handed out.
#pragma once

#include "morvane/morvane-device.h"

namespace morvane::record {

class Chain {
  public:
    using FreeRecord = morvane_error_code (*)(morvane_device *);
    explicit Chain(FreeRecord free_record) : free_record_(free_record) {}
    Chain(const Chain &) = delete;
    Chain &operator=(const Chain &) = delete;
    ~Chain() {
        while (head_ != nullptr) {
            morvane_device *next = head_->next;
            free_record_(head_);
            head_ = next;
        }
    }
    void append(morvane_device *record) {
        if (head_ == nullptr)
            head_ = record;
        else
            tail_->next = record;
        tail_ = record;
    }
    morvane_device *release() {
        morvane_device *head = head_;
        head_ = tail_ = nullptr;
        return head;
    }

  private:
    FreeRecord free_record_;
    morvane_device *head_ = nullptr;
    morvane_device *tail_ = nullptr;
};

}  // namespace morvane::record
