#include "distribution/datafeed/CompetitorPBView.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViewCompetitor.pb.h"

#include <limits>
#include <utility>

namespace {

constexpr uint32_t kRunFlag = 0x40000000;
constexpr uint32_t kEventFlag = 0x80000000;

// As the server reads the owner: a negative id is an event, whatever its other bits.
bool IsRun(uint32_t owner) {
    return (owner & kEventFlag) == 0 && (owner & kRunFlag) != 0;
}

}  // namespace

CompetitorPBView::CompetitorPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

CompetitorPBView::~CompetitorPBView() = default;

uint32_t CompetitorPBView::GetOwner() const {
    int64_t owner = std::numeric_limits<int64_t>::max();
    if (GetView() != nullptr) {
        GetView()->GetParameters().GetInt64("UniqueID", owner);
    }
    return static_cast<uint32_t>(owner);
}

BasePBView::Bytes CompetitorPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewCompetitor::CompetitorView* list = view->mutable_competitor_view();
    const uint32_t owner = GetOwner();
    const bool run = IsRun(owner);
    list->set_unique_id(owner);
    if (run) {
        list->set_competitor_list_type(TramoxBaseEnums::CLT_RUN);
    }
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillCompetitorInformation(*row, *list->add_competitors(), run);
        }
    }
    Bytes bytes;
    SerializeView(bytes, *view);
    return bytes;
}

BasePBView::Bytes CompetitorPBView::BuildDeleteMessage() {
    ViewOnArena view;
    TramoxViewCompetitor::DeleteCompetitor* removal = view->mutable_delete_competitor_message();
    removal->set_unique_id(GetOwner());
    removal->set_competitor_list_type(TramoxBaseEnums::CLT_RUN);
    if (GetView() != nullptr) {
        for (const CVxViewRow* row : GetView()->GetRemovedRows()) {
            removal->add_competitor_id(static_cast<uint32_t>(row->GetId()));
        }
    }
    Bytes bytes;
    SerializeView(bytes, *view);
    return bytes;
}
