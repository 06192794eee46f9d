#include "distribution/datafeed/AnnouncementPBView.h"

#include "core/comm/VxViewRow.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseRun.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewAnnouncement.pb.h"

#include <utility>

namespace {

constexpr uint8_t kRaceControlBit = 0x2;
// The view's priority of a race-control message.
constexpr int32_t kRaceControlPriority = 3;

}  // namespace

AnnouncementPBView::AnnouncementPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

AnnouncementPBView::~AnnouncementPBView() = default;

BasePBView::Bytes AnnouncementPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewAnnouncement::AnnouncementView* announcements = view->mutable_announcement_view();
    announcements->set_run_id(GetRun() != nullptr ? GetRun()->GetId() : GetRequestedId());
    for (const CVxViewRow* row : GetRows()) {
        // A row of id -1 stands for no announcement.
        if (row == nullptr || row->GetId() == -1) {
            continue;
        }
        TramoxViewAnnouncement::AnnouncementViewRow* out = announcements->add_announcement_row();
        const auto id = static_cast<uint32_t>(GetInt(*row, "lgHeader_UniqueID"));
        out->set_announcement_id(id);
        if (IsRaceControl(*row, id)) {
            out->set_announcement_type(TramoxBaseEnums::AT_RACE_CONTROL);
        }
        out->set_time_of_day(GetInt64(*row, "lgHeader_Time"));
        out->set_message(NewText(*row, "lgHeader_Text"));
    }
    return view.Serialize();
}

bool AnnouncementPBView::IsRaceControl(const CVxViewRow& row, uint32_t id) const {
    const CAnnouncementContainer* held =
        GetRun() != nullptr ? GetRun()->GetAnnouncements() : nullptr;
    if (const CBaseAnnouncement* announcement = held != nullptr ? held->Lookup(id) : nullptr) {
        return (announcement->GetType() & kRaceControlBit) != 0;
    }
    // The view may tell of a message before the console's copy of the run holds it; sending it
    // as official would hide a race-control message.
    return GetInt(row, "lgHeader_Priority") == kRaceControlPriority;
}
