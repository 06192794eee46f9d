/*
 * Maintains a sorted list of lines, each for a decoder on a timeline or for a timeline that no
 * decoder serves, and derives the texts, states and menus shown for them. OnDecoderChanged places
 * or removes a decoder's own line, then SyncItems evens out the rest: second timelines, decoders
 * that are gone and timelines left bare. Lines hold only ids; decoders and timelines are looked up
 * in m_comm and m_track on each use, so a lookup may find nothing and the methods have an answer
 * for that. The track has to be set before decoder changes have an effect.
 */
#include "console/decoders/TimelineItemsModel.h"

#include "console/decoders/DecoderHealth.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ConversionHelper.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"
#include "core/model/DMStatus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The upper halves of the sort keys. They put decoder lines without a timeline first, then
// decoders on a timeline, then bare timelines; the steps of 0x10000 leave room for a timeline's
// order within its group.
constexpr int64_t kNoTimelineHigh = 0x10000;
constexpr int64_t kDecoderHigh = 0x20000;
constexpr int64_t kTimelineHigh = 0x30000;
// The loop trigger's strength on the passing strength scale.
constexpr double kStrengthScale = 2.857142857142857;
constexpr double kStrengthOffset = 289;

// Falls back to the bare key when no languages are loaded, and the argument is then left out.
std::string Formatted(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : std::string(key);
}

bool OnPort(const CDMDecoder& decoder) {
    return decoder.GetPort() != -1;
}

// Addresses are kept as they travel: the first byte in memory is the first number.
std::string DottedAddress(uint32_t address) {
    // Copying the bytes keeps their order in memory, so the result does not depend on the
    // processor's byte order as shifting would.
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

}  // namespace

bool TimelineItemsModel::IsConnected(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

// Without a track the filter is dropped too. The lines themselves are not touched here; they
// change with the next decoder change or sync. The track is kept as a plain pointer, so it must
// outlive its use here.
void TimelineItemsModel::SetTrack(CBaseTrack* track, uint32_t filterTimelineId) {
    m_track = track;
    m_filter = track != nullptr ? filterTimelineId : kNoTimeline;
}

// Null stands for three cases alike: no track, no timeline id, or an id that is not on this track.
const CBaseTimeline* TimelineItemsModel::FindTimeline(uint32_t timelineId) const {
    if (m_track == nullptr || timelineId == kNoTimeline) {
        return nullptr;
    }
    CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
    for (size_t index = 0; index < timelines.GetCount(); ++index) {
        CBaseTimeline* timeline = timelines.GetAt(index);
        if (timeline != nullptr && timeline->GetId() == timelineId) {
            return timeline;
        }
    }
    return nullptr;
}

// A set filter also turns away kNoTimeline, so decoders without a timeline on the track are listed
// only while no filter is set.
bool TimelineItemsModel::PassesFilter(uint32_t timelineId) const {
    return m_filter == kNoTimeline || timelineId == m_filter;
}

// Gives the first line of the decoder; a second one may exist, as a decoder can stand on two
// timelines.
int TimelineItemsModel::FindDecoderItem(uint32_t decoderId) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Kind::kDecoder && m_items[i].key == decoderId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TimelineItemsModel::FindTimelineItem(uint32_t timelineId) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == Kind::kTimeline && m_items[i].key == timelineId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only decoder lines count: a timeline's own line does not make it served.
bool TimelineItemsModel::ShowsTimeline(uint32_t timelineId) const {
    return std::any_of(m_items.begin(), m_items.end(), [timelineId](const Item& item) {
        return item.kind == Kind::kDecoder && item.timelineId == timelineId;
    });
}

void TimelineItemsModel::Add(Item item) {
    m_items.push_back(std::move(item));
    Sort();
}

// Being stable, the sort leaves lines with equal keys in their present order.
void TimelineItemsModel::Sort() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item& a, const Item& b) { return SortKey(a) < SortKey(b); });
}

// The upper 32 bits hold group and order, the lower ones the decoder id, so decoders on one
// timeline follow each other by id. Decoder 7 on a timeline of order 2 gets 0x20002 above and 7
// below; a bare timeline of order 2 gets 0x30002 above and 0 below, and so comes later.
int64_t TimelineItemsModel::SortKey(const Item& item) const {
    const CBaseTimeline* timeline = FindTimeline(item.timelineId);
    if (item.kind == Kind::kTimeline) {
        const int64_t order = timeline != nullptr ? timeline->GetOrder() : 0;
        return (order | kTimelineHigh) << 32;
    }
    const int64_t high =
        timeline != nullptr ? timeline->GetOrder() + kDecoderHigh : kNoTimelineHigh;
    return (high << 32) | item.key;
}

// Works in three steps whose order matters: second timelines are taken over, outdated decoder
// lines go, and last the bare timelines are worked out from the decoder lines that remain. Sorting
// waits until the end, since the steps search by id and not by position.
void TimelineItemsModel::SyncItems() {
    if (m_comm == nullptr) {
        return;
    }
    // Decoders take the timeline lines of their second timeline.
    for (size_t index = 0; index < m_comm->GetDecoderCount(); ++index) {
        const CDMDecoder* decoder = m_comm->GetDecoderAt(index);
        if (decoder == nullptr || decoder->GetSecondTimelineId() == kNoTimeline ||
            !OnPort(*decoder)) {
            continue;
        }
        const int timelineItem = FindTimelineItem(decoder->GetSecondTimelineId());
        // Only a timeline that has a line of its own is taken over. One that a decoder already
        // serves has none, and nor does one held back by the filter, so neither gets a further
        // line here.
        if (timelineItem < 0) {
            continue;
        }
        // The timeline's line is swapped for a decoder line on the same timeline, which begins
        // without a trigger or a passed mark from the old line.
        m_items.erase(m_items.begin() + timelineItem);
        Item item;
        item.kind = Kind::kDecoder;
        item.key = decoder->GetId();
        item.timelineId = decoder->GetSecondTimelineId();
        m_items.push_back(std::move(item));
    }
    // Lines of decoders that went, or that serve neither of their timelines any more. A line
    // without timeline stays while the decoder's timeline is not on the track: that is where a
    // notification puts it.
    std::erase_if(m_items, [this](const Item& item) {
        if (item.kind != Kind::kDecoder) {
            return false;
        }
        const CDMDecoder* decoder = m_comm->FindDecoder(item.key);
        if (decoder == nullptr || !OnPort(*decoder)) {
            return true;
        }
        if (item.timelineId == kNoTimeline) {
            return FindTimeline(decoder->GetTimelineId()) != nullptr;
        }
        // A line may match either timeline of its decoder. If the decoder served 1 and 3 and now
        // serves 2 and 3, a line left on 1 goes and the one on 3 stays.
        return item.timelineId != decoder->GetSecondTimelineId() &&
               item.timelineId != decoder->GetTimelineId();
    });
    // Runs after the removal above, so that a timeline which has just lost its last decoder line
    // gets its own line back in the same call.
    if (m_track != nullptr) {
        CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            const CBaseTimeline* timeline = timelines.GetAt(index);
            if (timeline == nullptr) {
                continue;
            }
            const uint32_t id = timeline->GetId();
            const int timelineItem = FindTimelineItem(id);
            // A timeline has either decoder lines or its own line. The filter is asked only when a
            // line would be added, not for one that is there.
            if (ShowsTimeline(id)) {
                if (timelineItem >= 0) {
                    m_items.erase(m_items.begin() + timelineItem);
                }
            } else if (timelineItem < 0 && PassesFilter(id)) {
                Item item;
                item.kind = Kind::kTimeline;
                item.key = id;
                item.timelineId = id;
                m_items.push_back(std::move(item));
            }
        }
    }
    Sort();
}

void TimelineItemsModel::OnDecoderList() {
    if (m_comm == nullptr) {
        return;
    }
    for (size_t index = 0; index < m_comm->GetDecoderCount(); ++index) {
        if (const CDMDecoder* decoder = m_comm->GetDecoderAt(index)) {
            OnDecoderChanged(*decoder);
        }
    }
}

void TimelineItemsModel::OnDecoderChanged(const CDMDecoder& decoder) {
    // Without a track no timeline can be resolved, and devices of another kind get no line.
    if (m_track == nullptr || decoder.GetKind() != kDecoderClass) {
        return;
    }
    const uint32_t id = decoder.GetId();
    const CBaseTimeline* timeline = FindTimeline(decoder.GetTimelineId());
    // A timeline id that is not on the track counts as none, so the decoder gets a line without
    // timeline instead of pointing at an unknown one.
    const uint32_t timelineId = timeline != nullptr ? timeline->GetId() : kNoTimeline;
    if (OnPort(decoder) && PassesFilter(timelineId)) {
        // A decoder serving two timelines has a line on each: the one to move is a line on
        // neither of them, so that the second timeline's line is not pulled onto the first.
        const auto onTimeline = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) {
            return i.kind == Kind::kDecoder && i.key == id && i.timelineId == timelineId;
        });
        // A line already on the right timeline is left as it is, so repeated notifications add no
        // duplicates.
        if (onTimeline == m_items.end()) {
            const auto movable = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) {
                // The last condition matters for a decoder without a second timeline: its line
                // without timeline equals that second id, and could otherwise not be moved when
                // the decoder gets a timeline.
                return i.kind == Kind::kDecoder && i.key == id &&
                       (i.timelineId != decoder.GetSecondTimelineId() ||
                        i.timelineId == kNoTimeline);
            });
            if (movable != m_items.end()) {
                // Changing only the timeline keeps the line's trigger and passed mark. With second
                // timeline 3, a decoder going from 1 to 2 has its line on 1 moved and the one on 3
                // left.
                movable->timelineId = timelineId;
                Sort();
            } else {
                Item item;
                item.kind = Kind::kDecoder;
                item.key = id;
                item.timelineId = timelineId;
                Add(std::move(item));
            }
        }
        // The timeline just taken has to lose its own line, and the one just left needs it back.
        SyncItems();
        return;
    }
    // Reached when the decoder is on no port or its timeline is filtered out. All its lines go,
    // the one on the second timeline included; if it had none, nothing has changed and the sync is
    // skipped.
    if (FindDecoderItem(id) >= 0) {
        std::erase_if(m_items,
                      [id](const Item& i) { return i.kind == Kind::kDecoder && i.key == id; });
        SyncItems();
    }
}

bool TimelineItemsModel::OnLoopTrigger(const CDMLoopTrigger& trigger) {
    bool taken = false;
    for (Item& item : m_items) {
        // The trigger's id is compared with the line's timeline, not with its decoder key, so
        // every decoder line on that timeline takes the trigger. Lines without timeline are ruled
        // out first, or an id equal to kNoTimeline would match them all.
        if (item.kind == Kind::kDecoder && item.timelineId != kNoTimeline &&
            item.timelineId == trigger.GetDecoderId()) {
            item.trigger = trigger;
            taken = true;
        }
    }
    return taken;
}

// Marks just the first decoder line on the timeline in list order. OverlayState shows the mark as
// long as the decoder is connected.
bool TimelineItemsModel::MarkTimelinePassed(uint32_t timelineId) {
    for (Item& item : m_items) {
        if (item.kind == Kind::kDecoder && item.timelineId == timelineId &&
            timelineId != kNoTimeline) {
            item.passed = 1;
            return true;
        }
    }
    return false;
}

// The timeline is part of the search because a decoder on two timelines has two lines with the
// same key. The pointer leads into the list and is good only until lines are added, removed or
// sorted.
const TimelineItemsModel::Item* TimelineItemsModel::Find(Kind kind, uint32_t key,
                                                         uint32_t timelineId) const {
    for (const Item& item : m_items) {
        if (item.kind == kind && item.key == key && item.timelineId == timelineId) {
            return &item;
        }
    }
    return nullptr;
}

const CDMDecoder* TimelineItemsModel::DecoderOf(const Item& item) const {
    if (item.kind != Kind::kDecoder || m_comm == nullptr) {
        return nullptr;
    }
    return m_comm->FindDecoder(item.key);
}

const CBaseTimeline* TimelineItemsModel::TimelineOf(const Item& item) const {
    return FindTimeline(item.timelineId);
}

// The 64-bit result keeps -1 apart from every 32-bit id. A line whose decoder is no longer known
// gives -1 as well.
int64_t TimelineItemsModel::SelectedDecoderId(const Item* item) const {
    return item != nullptr && DecoderOf(*item) != nullptr ? int64_t{item->key} : -1;
}

// Answers for a timeline's own line only; for a decoder line CommandTimelineId finds the timeline.
int64_t TimelineItemsModel::SelectedTimelineId(const Item* item) const {
    return item != nullptr && item->kind == Kind::kTimeline && TimelineOf(*item) != nullptr
               ? int64_t{item->key}
               : -1;
}

int64_t TimelineItemsModel::CommandTimelineId(const Item* item) const {
    const int64_t timeline = SelectedTimelineId(item);
    if (timeline >= 0) {
        return timeline;
    }
    // For a decoder line the decoder's first timeline is used, even if the line stands on its
    // second one. It need not be on the current track.
    const CDMDecoder* decoder = item != nullptr ? DecoderOf(*item) : nullptr;
    if (decoder == nullptr || decoder->GetTimelineId() == kNoTimeline) {
        return -1;
    }
    return decoder->GetTimelineId();
}

std::string TimelineItemsModel::TimelineTitle(const Item& item) const {
    const CBaseTimeline* timeline = TimelineOf(item);
    return timeline != nullptr ? timeline->GetShortName() + " - " + timeline->GetName()
                               : std::string();
}

std::string TimelineItemsModel::TimelineInvitation() {
    return LanguageText("lgLabel_NoDecoder_Selected_For_Timeline");
}

std::string TimelineItemsModel::ShortNameText(const Item& item) const {
    const CBaseTimeline* timeline = TimelineOf(item);
    return timeline != nullptr ? timeline->GetShortName() : std::string("??");
}

std::string TimelineItemsModel::TimelineNameText(const Item& item) const {
    const CBaseTimeline* timeline = TimelineOf(item);
    return timeline != nullptr ? timeline->GetName() : LanguageText("lgLabel_No_Timeline_Selected");
}

// A decoder on a known port is described by that port, a serial one by its number. With no port,
// or one that m_comm does not find, the IP address is given.
std::string TimelineItemsModel::ReachedAtText(const CDMDecoder& decoder) const {
    const CDMPort* port = m_comm != nullptr && OnPort(decoder)
                              ? m_comm->FindPort(static_cast<uint32_t>(decoder.GetPort()))
                              : nullptr;
    if (port == nullptr) {
        return DottedAddress(decoder.GetIpAddress());
    }
    if (port->GetKind() == CDMPort::kSerial) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %d", LanguageText("lgLabel_COMPort").c_str(),
                      port->GetSerialPortNumber());
        return text;
    }
    return port->GetDescription(true);
}

std::string TimelineItemsModel::StatusText(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    const int noise = status != nullptr ? status->GetNoise() : 0;
    char text[160];
    // The satellites are added only if the decoder has a GPS image and its latest status carries a
    // count. Without a status the noise reads 0.
    if (DecoderHealth::GpsImage(decoder) && status != nullptr &&
        status->GetSatellites() != kNoSatellites) {
        std::snprintf(text, sizeof text, "%s: %d - %s: %d",
                      LanguageText("lgLabel_Noise_Level").c_str(), noise,
                      LanguageText("lgLabel_Satellites").c_str(), status->GetSatellites());
    } else {
        std::snprintf(text, sizeof text, "%s: %d", LanguageText("lgLabel_Noise_Level").c_str(),
                      noise);
    }
    return text;
}

std::string TimelineItemsModel::BatteryText(const CDMDecoder& decoder) {
    if (decoder.GetDeviceType() != kBatteryType) {
        return {};
    }
    const CDMStatus* status = decoder.GetLatestStatus();
    // A decoder that has sent no status is treated as having no flags set and a voltage of 0.
    const uint8_t power = status != nullptr ? status->GetPowerFlags() : 0;
    const uint8_t voltage = status != nullptr ? status->GetVoltage() : 0;
    std::string text = "AC: " + LanguageText((power & 0x01) != 0 ? "lgLabel_Yes" : "lgLabel_No") +
                       " - " + LanguageText("lgLabel_Battery") + ": ";
    if (voltage >= kLowestVoltage) {
        char volts[16];
        // The voltage comes in tenths: 124 reads "12.4". Below kLowestVoltage the text says "No"
        // in place of a number.
        std::snprintf(volts, sizeof volts, "%0.1f", voltage / 10.0);
        text += volts;
    } else {
        text += LanguageText("lgLabel_No");
    }
    return text;
}

std::string TimelineItemsModel::LoopTriggerText(const CDMLoopTrigger& trigger) {
    // Both buffers start empty, so the line can still be put together if a formatter writes
    // nothing.
    char code[32] = "";
    FormatLongTransponderCode(code, sizeof code, trigger.GetCode());
    char temperature[32] = "";
    CConversionHelper::Instance()->FormatTemperature(temperature, sizeof temperature,
                                                     trigger.GetTemperature(), true);
    // Scaled, shifted and cut to a whole number: a trigger strength of 10 gives 28.57 + 289 and so
    // 317.
    const int strength = static_cast<int>(trigger.GetStrength() * kStrengthScale + kStrengthOffset);
    char text[160];
    std::snprintf(text, sizeof text, "%s         %d        %s", code, strength, temperature);
    return text;
}

std::string TimelineItemsModel::ProblemsLine(const CDMDecoder& decoder) {
    return DecoderHealth::ProblemText(decoder);
}

// The first match wins, so a missing timeline hides a lost connection, and a passed mark hides any
// health problem of a connected decoder.
int TimelineItemsModel::OverlayState(const Item& item, const CDMDecoder& decoder) const {
    if (TimelineOf(item) == nullptr) {
        return kOverlayNoTimeline;
    }
    if (!IsConnected(decoder)) {
        return kOverlayNotConnected;
    }
    if (item.passed != 0) {
        return kOverlayPassed;
    }
    return DecoderHealth::IsOk(decoder) ? kOverlayOk : kOverlayProblem;
}

std::vector<uint8_t> TimelineItemsModel::NoiseLevels(CDMDecoder& decoder) {
    std::vector<uint8_t> levels;
    CObjectVector<CDMStatus>& history = decoder.GetStatusHistory();
    levels.reserve(history.GetCount());
    for (size_t index = 0; index < history.GetCount(); ++index) {
        if (const CDMStatus* status = history.GetAt(index)) {
            // Levels are capped at 100 before they are narrowed, so 250 becomes 100. Null entries
            // are skipped, which can make the result shorter than the history.
            levels.push_back(static_cast<uint8_t>(std::min<int>(status->GetNoise(), 100)));
        }
    }
    return levels;
}

std::vector<uint8_t> TimelineItemsModel::NoiseLevelsOf(const Item& item) const {
    // Looks the decoder up directly because DecoderOf returns a const one, while NoiseLevels needs
    // the history of a non-const decoder.
    CDMDecoder* decoder =
        item.kind == Kind::kDecoder && m_comm != nullptr ? m_comm->FindDecoder(item.key) : nullptr;
    return decoder != nullptr ? NoiseLevels(*decoder) : std::vector<uint8_t>{};
}

bool TimelineItemsModel::IsCommandServed(uint32_t command) {
    // The server changes no port's state and shows no decoder display on request.
    return command != kReconnect && command != kDisplay;
}

std::vector<ZMenuItem> TimelineItemsModel::ContextMenu(const Item& item) const {
    std::vector<ZMenuItem> items;
    const auto add = [&items](uint32_t command, std::string text) {
        ZMenuItem line = ZMenuItem::Command(command, std::move(text));
        // Commands that are not served stay in the menu but are disabled, so its layout depends
        // only on the kind of line and the connection.
        line.enabled = IsCommandServed(command);
        items.push_back(std::move(line));
    };
    if (item.kind == Kind::kTimeline) {
        add(kNewDecoder, LanguageText("lgMenu_New_Decoder"));
        return items;
    }
    const CDMDecoder* decoder = DecoderOf(item);
    // A line whose decoder is gone gets an empty menu.
    if (decoder == nullptr) {
        return items;
    }
    const std::string& name = decoder->GetName();
    if (IsConnected(*decoder)) {
        add(kSettings, Formatted("lgMenu_Change_Device_Settings", name));
        items.push_back(ZMenuItem::Separator());
        add(kShowPassings, LanguageText("lgMenu_Show_Passings"));
        add(kDisplay, Formatted("lgLabel_Device_Display_General", name));
        items.push_back(ZMenuItem::Separator());
    } else {
        // An unconnected decoder is offered only this entry, which IsCommandServed disables, and
        // the disconnect command below.
        add(kReconnect, Formatted("lgMenu_Reconnect_Device", name));
    }
    add(kDisconnect, Formatted("lgMenu_Disconnect_Device", name));
    return items;
}

// Matches the first entry of the context menu for a bare timeline and for a connected decoder. 0
// means that a double click does nothing, as for a decoder that is unknown or not connected.
uint32_t TimelineItemsModel::DoubleClickCommand(const Item& item) const {
    if (item.kind == Kind::kTimeline) {
        return kNewDecoder;
    }
    const CDMDecoder* decoder = DecoderOf(item);
    return decoder != nullptr && IsConnected(*decoder) ? uint32_t{kSettings} : 0U;
}
