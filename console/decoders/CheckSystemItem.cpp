/*
 * Holds the state of one check run: the test transponder and the set of timelines already
 * reported. The parser turns the operator's text into a number without touching that state; the
 * caller stores it, and from then on TakePassings filters each batch by it. Recorded timelines
 * stay recorded for the item's life, also when another transponder is set.
 */
#include "console/decoders/CheckSystemItem.h"

#include "core/foundation/ObjectVector.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"

#include <algorithm>
#include <cctype>

CCheckSystemItem::CCheckSystemItem(CBaseTrack* track) : m_track(track) {}

CCheckSystemItem::~CCheckSystemItem() = default;

std::optional<uint32_t> CCheckSystemItem::ParseTestTransponder(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const uint32_t code = ParseTransponderCode(text.c_str());
    // The reader takes the leading digits of any text: only a plain number, or a letter form
    // that reads back as typed, names a transponder.
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    if (!digits) {
        char printed[32];
        FormatTransponderCode(printed, sizeof printed, code);
        std::string upper = text;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
        // Comparing in upper case lets the letter form be typed in small letters; any other
        // difference from the printed form refuses the text.
        if (upper != printed) {
            return std::nullopt;
        }
    } else if (text.size() > 9) {
        // Nine digits reach 999999999, which fits 32 bits; longer numbers could overflow, so they
        // are refused by length, leading zeros included.
        return std::nullopt;
    }
    // This also refuses 0, which the item keeps as its mark for no transponder set.
    if (code <= kHighestReserved) {
        return std::nullopt;
    }
    return code;
}

std::vector<CCheckSystemItem::Crossing> CCheckSystemItem::TakePassings(
    const std::vector<CBasePassing>& passings, bool check) {
    std::vector<Crossing> crossings;
    for (const CBasePassing& passing : passings) {
        if (m_transponder == 0 || passing.GetTransponder() != m_transponder) {
            continue;
        }
        Crossing crossing;
        crossing.timelineId = passing.GetTimelineId();
        crossing.decoderId = passing.GetDecoderId();
        // Recording inside the loop matters when one batch holds two passings of the same
        // timeline: the first gets first = true, the second finds the timeline checked and gets
        // false. Without `check`, first stays false for all.
        if (check && !IsChecked(crossing.timelineId)) {
            crossing.first = true;
            SetChecked(crossing.timelineId);
        }
        crossings.push_back(crossing);
    }
    return crossings;
}

std::string CCheckSystemItem::CheckedLine(uint32_t timelineId, const std::string& macText) const {
    std::string name;
    if (m_track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
        for (size_t i = 0; i < timelines.GetCount(); ++i) {
            const CBaseTimeline* timeline = timelines.GetAt(i);
            if (timeline != nullptr && timeline->GetId() == timelineId) {
                name = timeline->GetName();
                break;
            }
        }
    }
    return "Timeline " + name + " (" + macText + ") succesfully checked.";
}
