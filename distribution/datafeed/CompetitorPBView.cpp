/*
 * Turns the competitor rows of the bound view into one serialised envelope, and the rows an update
 * removed into a deletion. Both messages carry the id the view was requested with, which ties a
 * deletion to its list. In the build, the kind of that id also decides the list type and whether
 * the competitors go with their extras.
 */
#include "distribution/datafeed/CompetitorPBView.h"

#include "core/comm/VxViewRow.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxBaseMessages.pb.h"
#include "distribution/protobuf/TramoxViewCompetitor.pb.h"

#include <utility>

namespace {

constexpr uint32_t kRunFlag = 0x40000000;
constexpr uint32_t kEventFlag = 0x80000000;

// As the server reads the owner: a negative id is an event, whatever its other bits.
bool IsRun(uint32_t owner) {
    // 0x40000005 is a run. 0xFFFFFFFF, the id given while unbound, has both bits set and counts as
    // an event, so testing the run bit alone would not do.
    return (owner & kEventFlag) == 0 && (owner & kRunFlag) != 0;
}

}  // namespace

CompetitorPBView::CompetitorPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

CompetitorPBView::~CompetitorPBView() = default;

BasePBView::Bytes CompetitorPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewCompetitor::CompetitorView* list = view->mutable_competitor_view();
    const uint32_t owner = GetRequestedId();
    const bool run = IsRun(owner);
    list->set_unique_id(owner);
    if (run) {
        // For an event's list the type stays unset and reads as the enum's default.
        list->set_competitor_list_type(TramoxBaseEnums::CLT_RUN);
    }
    for (const CVxViewRow* row : GetRows()) {
        if (row != nullptr) {
            FillCompetitorInformation(*row, *list->add_competitors(), run);
        }
    }
    return view.Serialize();
}

BasePBView::Bytes CompetitorPBView::BuildDeleteMessage() {
    ViewOnArena view;
    TramoxViewCompetitor::DeleteCompetitor* removal = view->mutable_delete_competitor_message();
    removal->set_unique_id(GetRequestedId());
    removal->set_competitor_list_type(TramoxBaseEnums::CLT_RUN);
    AppendRemovedIds(*removal->mutable_competitor_id());
    return view.Serialize();
}
