#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

// The announcements of the followed run ("lgView_Announcements", requested with the run's id as
// "UniqueID"): the run's id and one announcement per added or changed row. Whether a message is
// official or from race control comes from the run's record; one the record does not hold yet
// goes by the view's priority. Removed announcements are never reported.
class AnnouncementPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Announcements";

    explicit AnnouncementPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~AnnouncementPBView() override;

    Bytes BuildMessage() override;

private:
    bool IsRaceControl(const CVxViewRow& row, uint32_t id) const;
};
