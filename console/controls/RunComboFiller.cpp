/*
 * Builds the run selector's lines in one pass over a sorted list of runs and merges. Fill collects
 * the records that BelongsTo accepts, sorts them with RecordOrder, then writes a header line
 * whenever the group name or date changes, followed by the record's own line. Because a header is
 * compared only with the one before it, the sort has to bring records of one group or date
 * together. The box width and the selected line are worked out along the way.
 */
#include "console/controls/RunComboFiller.h"

#include "console/controls/RecordOrder.h"
#include "console/controls/RecordStripImages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

#include <algorithm>
#include <string>

namespace {

constexpr size_t kTextRoom = 256;

std::string Format(const char* format, int64_t seconds) {
    char text[kTextRoom];
    FormatTimeStamp(text, sizeof text, format, seconds, false);
    return text;
}

// Characters, not bytes, of a UTF-8 text.
int CharacterCount(const std::string& text) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx and are skipped.
    // "Zürich" takes 7 bytes but counts as 6.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

bool RunComboFiller::BelongsTo(CBaseDataCommInterface& store, uint32_t eventId,
                               uint32_t filterId) {
    if (filterId == kNone) {
        return false;
    }
    // A loop of parents ends the walk as a missing parent does.
    for (int depth = 0; depth < 4096 && eventId != CBaseEvent::kNoId; ++depth) {
        // The id is compared before the event is looked up, so a filter matches even when the
        // store lacks that event. Fill may then put a null event into the entry.
        if (eventId == filterId) {
            return true;
        }
        const CBaseEvent* event = store.FindEvent(eventId);
        if (event == nullptr) {
            return false;
        }
        eventId = event->GetParentId();
    }
    return false;
}

RunComboFiller::Result RunComboFiller::Fill(CBaseDataCommInterface& store,
                                            const Options& options) {
    std::vector<RecordOrder::Entry> entries;
    // The store itself keeps the place of this walk, so nothing inside the loop may start another
    // walk over the runs.
    for (CBaseRun* run = store.GetFirstRun(); run != nullptr; run = store.GetNextRun()) {
        if (!run->HasFlag(CBaseRun::kFlagDeleted) &&
            BelongsTo(store, run->GetEventId(), options.eventFilter)) {
            entries.push_back({run, nullptr, store.FindEvent(run->GetEventId())});
        }
    }
    if (options.includeMerges) {
        for (CBaseMerge* merge = store.GetFirstMerge(); merge != nullptr;
             merge = store.GetNextMerge()) {
            if (!merge->IsDeleted() && BelongsTo(store, merge->GetEventId(), options.eventFilter)) {
                entries.push_back({nullptr, merge, store.FindEvent(merge->GetEventId())});
            }
        }
    }
    // std::sort leaves records that compare equal in no fixed order, so any tie that matters must
    // be settled in EntryBefore.
    std::sort(entries.begin(), entries.end(),
              [&](const RecordOrder::Entry& a, const RecordOrder::Entry& b) {
                  return RecordOrder::EntryBefore(a, b, options.schedule);
              });

    const char* timeFormat = options.twelveHour ? "%I:%M %p" : "%H:%M";
    const int indent = options.schedule ? kScheduleIndent : kIndent;
    Result result;
    std::string header;
    const auto widen = [&result](const std::string& text) {
        // The width starts at 400 and only grows: a text of 40 characters or fewer changes
        // nothing, one of 45 gives 450.
        result.dropWidth = std::max(result.dropWidth, kPixelsPerCharacter * CharacterCount(text));
    };
    for (const RecordOrder::Entry& entry : entries) {
        const bool hasTime = entry.merge != nullptr || RecordOrder::HasStartTime(*entry.run);
        // Merges count as having a time but are listed under their event's name: their
        // stand-in start time is no date to show.
        const std::string text = options.schedule && hasTime && entry.run != nullptr
                                     ? Format("%A, %x", entry.GetStartTime())
                                     : std::string(entry.GetEventName());
        // In schedule mode a run without a start time gets no header and leaves the remembered one
        // alone, so a later run of the same date does not repeat it. As the remembered header
        // starts empty, an empty name at the top adds no line either.
        if (text != header && (!options.schedule || hasTime)) {
            const int image = options.schedule ? -1 : RecordStripImages::kFolder;
            result.lines.push_back({text, image, image, 0, kHeaderData});
            widen(text);
            header = text;
        }

        RecordComboLine line;
        line.indent = indent;
        line.itemData = entry.GetId();
        if (entry.run != nullptr) {
            const std::string name = entry.run->GetRunName();
            const std::string time =
                hasTime ? Format(timeFormat, RecordOrder::StartTime(*entry.run)) : std::string();
            if (options.schedule) {
                // The group's name goes first in a narrow box: the run's own name tells the
                // runs of a group apart.
                const std::string lead = hasTime ? time + "    " : std::string();
                const std::string group(entry.GetEventName());
                line.text = lead + group + " - " + name;
                // The cut marks are byte offsets around the group's name. With "14:30" and four
                // blanks in front, the name "Sprint" lies from 9 up to, but not including, 15.
                line.cutBegin = lead.size();
                line.cutEnd = lead.size() + group.size();
            } else {
                line.text = hasTime ? time + "    " + name : name;
            }
            line.image = line.selectedImage = RecordStripImages::RunImage(*entry.run);
        } else {
            line.text = entry.merge->GetName();
            line.image = line.selectedImage = RecordStripImages::MergeImage(*entry.merge);
        }
        widen(line.text);
        // The index is taken before the line is appended and so is the line's own; header lines
        // count towards it.
        if (entry.GetId() == options.selection) {
            result.selected = static_cast<int>(result.lines.size());
        }
        result.lines.push_back(std::move(line));
    }
    return result;
}
