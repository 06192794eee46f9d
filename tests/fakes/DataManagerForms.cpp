/*
 * Builds the bytes a data manager would send, for tests that need its answers without running one.
 * The Put functions fill a record, leave the fields they are not given at the class's defaults,
 * and append it to the caller's buffer. FullDataSet::WriteTo strings such records together behind
 * their counts. The buffer is only appended to, so the order of calls is the order on the wire.
 */
#include "tests/fakes/DataManagerForms.h"

#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyChampionship.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTxTranslation.h"

namespace ServerForms {

void PutRun(CVxBuffer& buffer, uint32_t id, const std::string& name, uint32_t flags,
            uint32_t eventId) {
    CModifyRun run;
    run.SetId(id);
    run.SetRunName(name);
    run.SetFlags(flags);
    run.SetEventId(eventId);
    WriteVxObject(buffer, run);
}

void PutEvent(CVxBuffer& buffer, uint32_t id, const std::string& name, uint32_t parentId,
              uint8_t flags) {
    CModifyEvent event;
    event.SetId(id);
    event.SetEventName(name);
    event.SetParentId(parentId);
    event.SetFlags(flags);
    WriteVxObject(buffer, event);
}

void PutTrack(CVxBuffer& buffer, uint32_t id, const std::string& name, uint8_t flags) {
    CModifyTrack track;
    track.SetId(id);
    track.SetName(name);
    track.SetFlags(flags);
    WriteVxObject(buffer, track);
}

void PutMerge(CVxBuffer& buffer, uint32_t id, const std::string& name) {
    CModifyMerge merge;
    merge.SetId(id);
    merge.SetName(name);
    WriteVxObject(buffer, merge);
}

void PutTxTranslation(CVxBuffer& buffer, uint32_t id, const std::string& text) {
    CModifyTxTranslation translation;
    translation.SetId(id);
    translation.SetText(text);
    WriteVxObject(buffer, translation);
}

void PutChampionship(CVxBuffer& buffer, uint32_t id, const std::string& definition) {
    CModifyChampionship championship;
    championship.SetId(id);
    championship.SetDefinition(definition);
    WriteVxObject(buffer, championship);
}

void PutPassing(CVxBuffer& buffer, uint32_t id, uint32_t transponder) {
    CModifyPassing passing;
    passing.SetId(id);
    passing.SetTransponderCode(transponder);
    WriteVxObject(buffer, passing);
}

// The lists carry no tags: a reader knows them only by position and count. Leaving out a list,
// even an empty one, would make it take the next list's count for its own.
void FullDataSet::WriteTo(CVxBuffer& buffer) const {
    // Four lists come first, and only the last has an entry, the field "Team". The other three are
    // just a zero count.
    for (int kind = 0; kind < 4; ++kind) {
        buffer.PutInt32(kind == 3 ? 1 : 0);
        if (kind == 3) {
            CBaseField field;
            field.SetFieldName("Team");
            WriteVxObject(buffer, field);
        }
    }
    buffer.PutInt32(1);
    PutTrack(buffer, 1, "Def@ult Track Properties");
    buffer.PutInt32(1);
    CModifyTimeline timeline;
    timeline.SetId(0x0101);
    WriteVxObject(buffer, timeline);
    buffer.PutInt32(1);
    CModifySection section;
    section.SetId(1);
    WriteVxObject(buffer, section);
    // An empty list between the sections and the events; its count must still be written.
    buffer.PutInt32(0);
    buffer.PutInt32(static_cast<int32_t>(events.size()));
    for (const auto& [id, name] : events) {
        // The parent is 0xFFFFFFFF, the same value that the default run below uses for belonging
        // to no event.
        PutEvent(buffer, id, name, 0xFFFFFFFF);
    }
    // The default run counts as one of the runs: with two runs given and defaultRun set, the count
    // is 3.
    buffer.PutInt32(static_cast<int32_t>(runs.size() + (defaultRun ? 1 : 0)));
    if (defaultRun) {
        // As the data manager makes it: the template of new runs belongs to no event.
        PutRun(buffer, 0x40000000, "Def@ult Run Properties", 0, 0xFFFFFFFF);
        buffer.PutInt32(0);
    }
    for (const auto& [id, flags] : runs) {
        // No event id is passed, so these runs get the declaration's default, 0x80000001, whether
        // or not events holds such an id.
        PutRun(buffer, id, "Run " + std::to_string(id), flags);
        // Each run is followed by its own count of ranges, here zero. Without it the next run's id
        // would be read as that count.
        buffer.PutInt32(0);
    }
    buffer.PutInt32(1);
    PutMerge(buffer, 0x20000001, "Finals");
    buffer.PutInt32(1);
    PutTxTranslation(buffer, 12, "Car 12");
    buffer.PutInt32(1);
    PutChampionship(buffer, 3, "<championship/>");
    buffer.PutUInt32(static_cast<uint32_t>(settings.size()));
    for (const auto& [key, value] : settings) {
        DMSetting{key, value}.WriteTo(buffer);
    }
}

}  // namespace ServerForms
