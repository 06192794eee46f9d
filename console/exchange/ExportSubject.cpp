/*
 * Collects what an export needs to know about a run or merge into one plain value and forms the
 * headings from it. The id's flag bits choose the lookup, and the names of the group and its event
 * are then added from the event tree. A subject that is not found keeps its defaults, so callers
 * test found before using the rest.
 */
#include "console/exchange/ExportSubject.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseTrack.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"

namespace {

// The group's name and that of the event above it.
void NameGroup(CRMComm& comm, uint32_t groupId, ExportSubject& subject) {
    // A missing group leaves both names unset, and a missing parent only the event's; the subject
    // still counts as found.
    const Cevent* group = comm.FindEvent(groupId);
    if (group == nullptr) {
        return;
    }
    subject.group = group->GetEventName();
    if (const Cevent* event = comm.FindEvent(group->GetParentId()); event != nullptr) {
        subject.event = event->GetEventName();
    }
}

}  // namespace

ExportSubject ExportSubject::Of(CRMComm* comm, uint32_t id) {
    ExportSubject subject;
    if (comm == nullptr) {
        return subject;
    }
    // The run bit is tested first, so it decides if both bits are set. An id with neither bit is
    // not found.
    if ((id & kRunBit) != 0) {
        const CRun* run = comm->FindRun(id);
        // A deleted run may still be held by the comm, but it is treated like an absent one.
        if (run == nullptr || (run->GetFlags() & CBaseRun::kFlagDeleted) != 0) {
            return subject;
        }
        subject.found = true;
        subject.runType = run->GetType();
        subject.name = run->GetRunName();
        subject.track = run->GetTrack() != nullptr ? run->GetTrack()->GetName() : std::string();
        NameGroup(*comm, run->GetEventId(), subject);
    } else if ((id & kMergeBit) != 0) {
        const CMerge* merge = comm->FindMerge(id);
        if (merge == nullptr || merge->IsDeleted()) {
            return subject;
        }
        subject.found = true;
        subject.isMerge = true;
        subject.mergeKind = merge->GetType();
        subject.runCount = merge->GetRunIds().size();
        subject.name = merge->GetName();
        subject.track = merge->GetTrack() != nullptr ? merge->GetTrack()->GetName() : std::string();
        NameGroup(*comm, merge->GetEventId(), subject);
    }
    return subject;
}

std::string ExportSubject::Title(const std::string& ofText) const {
    return ofText + " " + group + " " + name;
}

// With the text Results of, group GT and name Race 1 this gives Results of GT - Race 1; the title
// has the same parts without the dash.
std::string ExportSubject::SmallHeading(const std::string& ofText) const {
    return ofText + " " + group + " - " + name;
}

std::string ExportSubject::BigHeading(const char* onKey) const {
    return onKey == nullptr ? event + " " + track
                            : event + " " + CLanguages::CurrentText(onKey) + " " + track;
}

std::string ExportSubject::Footer() {
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetProductName() + " " + package->GetVersionText()
                              : std::string("Tramox");
}
