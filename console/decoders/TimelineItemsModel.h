#pragma once

#include "core/model/DMLoopTrigger.h"
#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBaseTimeline;
class CBaseTrack;
class CDMComm;
class CDMDecoder;

// The rules of the timeline list: which lines the timelines of one track and the decoders that
// serve them make, their order, what each line says, the loop trigger and the checked mark a
// decoder line keeps, and the context menu. Lines hold timeline and decoder ids, never records:
// every record is looked up in the client or the track when it is asked for, so a decoder list
// that replaces the client's records, or a timeline that goes, leaves no line pointing at a freed
// one. No widget; user interface thread.
class TimelineItemsModel {
public:
    static constexpr uint32_t kNoTimeline = 0xFFFFFFFF;
    static constexpr int kItemHeight = 70;
    // The timeline line's picture and the overlays of a decoder line's picture.
    static constexpr int kTimelineImage = 6;
    static constexpr int kOverlayOk = 0;
    static constexpr int kOverlayNotConnected = 1;
    static constexpr int kOverlayPassed = 2;
    static constexpr int kOverlayNoTimeline = 3;
    static constexpr int kOverlayProblem = 4;
    // The device class of a loop decoder; base stations are listed elsewhere.
    static constexpr uint8_t kDecoderClass = 0;
    // The battery-powered decoder type.
    static constexpr int32_t kBatteryType = 6;
    // Battery voltages below this many tenths of a volt read "No".
    static constexpr uint8_t kLowestVoltage = 81;
    static constexpr uint8_t kNoSatellites = 255;

    enum Command : uint32_t {
        kNewDecoder = 31000,
        kReconnect = 31001,
        kDisconnect = 31002,
        kDisplay = 32004,
        kShowPassings = 32006,
        kSettings = 32007,
    };
    enum class Kind { kTimeline, kDecoder };

    // One line: a timeline without decoder (its key is the timeline id) or a decoder (its key is
    // the decoder id) shown on a timeline or on none. A decoder serving two timelines has a line
    // on each.
    struct Item {
        Kind kind = Kind::kTimeline;
        uint32_t key = 0;
        uint32_t timelineId = kNoTimeline;
        // Set by MarkTimelinePassed; kept until the line goes.
        uint32_t passed = 0;
        // The last loop trigger of the line's timeline.
        std::optional<CDMLoopTrigger> trigger;
    };

    static bool IsConnected(const CDMDecoder& decoder);

    // Not owned; null for none. Nothing is listed until SyncItems or a decoder notification.
    void Attach(CDMComm* comm) { m_comm = comm; }
    CDMComm* GetComm() const { return m_comm; }
    // Not owned; null for none. With a filter only that timeline and the decoders on it are
    // listed. The lines stay until the next DeleteAllItems.
    void SetTrack(CBaseTrack* track, uint32_t filterTimelineId = kNoTimeline);
    CBaseTrack* GetTrack() const { return m_track; }
    uint32_t GetFilter() const { return m_filter; }

    void DeleteAllItems() { m_items.clear(); }
    // Decoders onto the timeline lines of their second timeline, lines of decoders that left
    // their timelines dropped, and a line for every timeline of the track no decoder serves.
    void SyncItems();
    // Every decoder the client holds, as if each had just arrived.
    void OnDecoderList();
    // A decoder arrived or changed: its line is made, moved to the decoder's timeline or
    // dropped, and the lines synchronised. Base stations are ignored.
    void OnDecoderChanged(const CDMDecoder& decoder);
    // Kept by every decoder line of the trigger's timeline; true when one took it.
    bool OnLoopTrigger(const CDMLoopTrigger& trigger);
    // Marks the first decoder line on the timeline; true when there was one.
    bool MarkTimelinePassed(uint32_t timelineId);

    // In ascending sort-key order.
    const std::vector<Item>& Items() const { return m_items; }
    // The line of that kind, key and timeline; null when the list no longer has it.
    const Item* Find(Kind kind, uint32_t key, uint32_t timelineId) const;
    // Decoder lines without a timeline first, then decoder lines in timeline order, then the
    // timelines without decoder in timeline order.
    int64_t SortKey(const Item& item) const;

    // Null when the client no longer holds the line's decoder, or for a timeline line.
    const CDMDecoder* DecoderOf(const Item& item) const;
    // Null when the track no longer holds the line's timeline.
    const CBaseTimeline* TimelineOf(const Item& item) const;
    // The decoder of a decoder line the client still holds; -1 otherwise.
    int64_t SelectedDecoderId(const Item* item) const;
    // The timeline of a timeline line the track still holds; -1 otherwise.
    int64_t SelectedTimelineId(const Item* item) const;
    // The timeline a new decoder or the passings window is for: the timeline line's, else the
    // decoder's own timeline; -1 without one.
    int64_t CommandTimelineId(const Item* item) const;

    // Texts of a timeline line: "SF - Start/Finish" and the invitation below it.
    std::string TimelineTitle(const Item& item) const;
    static std::string TimelineInvitation();
    // Texts of a decoder line.
    std::string ShortNameText(const Item& item) const;  // "??" without timeline
    std::string TimelineNameText(const Item& item) const;
    // Where the decoder is reached: the host of a network port, "COM Port 3" for a serial port,
    // the decoder's address when the client has no such port.
    std::string ReachedAtText(const CDMDecoder& decoder) const;
    // "Noise Level: 12 - Satellites: 7" for a GPS decoder that counts satellites, else
    // "Noise Level: 12".
    static std::string StatusText(const CDMDecoder& decoder);
    // "AC: Yes - Battery: 12.3" for a battery-powered decoder; empty for the others.
    static std::string BatteryText(const CDMDecoder& decoder);
    // Code, strength on the passing scale and temperature of the line's loop trigger; empty
    // without one.
    static std::string LoopTriggerText(const CDMLoopTrigger& trigger);
    // The problems the decoder's latest status names, joined by ", "; empty without a status.
    static std::string ProblemsLine(const CDMDecoder& decoder);
    int OverlayState(const Item& item, const CDMDecoder& decoder) const;
    // The clamped noise levels (0 to 100) of the decoder's status history, oldest first.
    static std::vector<uint8_t> NoiseLevels(CDMDecoder& decoder);
    // Those of the line's decoder; none when the client no longer holds it.
    std::vector<uint8_t> NoiseLevelsOf(const Item& item) const;

    // The menu over a line; commands the server does not carry out are shown disabled.
    std::vector<ZMenuItem> ContextMenu(const Item& item) const;
    // The command a double click on the line runs; 0 for none.
    uint32_t DoubleClickCommand(const Item& item) const;
    // Whether the command may run: the ones the server does not serve never do.
    static bool IsCommandServed(uint32_t command);

private:
    int FindDecoderItem(uint32_t decoderId) const;
    int FindTimelineItem(uint32_t timelineId) const;
    bool ShowsTimeline(uint32_t timelineId) const;
    bool PassesFilter(uint32_t timelineId) const;
    // The track's timeline of that id; none without track or for kNoTimeline.
    const CBaseTimeline* FindTimeline(uint32_t timelineId) const;
    void Add(Item item);
    void Sort();

    CDMComm* m_comm = nullptr;
    CBaseTrack* m_track = nullptr;
    uint32_t m_filter = kNoTimeline;
    std::vector<Item> m_items;
};
