#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

namespace TramoxViewEvent {
class EventViewRow;
}

// The server's event list ("lgView_Events", events and groups alike): one event per added or
// changed row with its track, parent, date, sport and user-defined fields, and a deletion naming
// the events an update took out. An id of -1 (no track, no parent) goes as 4294967295.
class EventPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Events";

    explicit EventPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~EventPBView() override;

    Bytes BuildMessage() override;
    Bytes BuildDeleteMessage() override;

private:
    void FillRow(const CVxViewRow& row, TramoxViewEvent::EventViewRow& out) const;
};
