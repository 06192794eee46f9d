#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CDMDecoder;

// The rules of the decoder list box of the connection dialogs: which decoders it takes and lets
// go, the order of its lines and the context menu of a line. No widget.
class DecoderListBoxModel {
public:
    enum Command : uint32_t {
        kChangeSettings = 30000,
        kDeleteDevice = 30003,
    };
    // Device classes with a menu entry to delete the device.
    static constexpr uint8_t kLoopDecoderClass = 0;
    static constexpr uint8_t kQuarnetClass = 2;
    // Devices without loop, ordered by address in list kind 2.
    static constexpr uint8_t kUnconfiguredClass = 3;
    // In list kind 2 with a timeline: the decoders on it, then the devices without loop by
    // address, then the others.
    static constexpr int64_t kOnTimelineSortKey = 0;
    static constexpr int64_t kOtherSortKey = int64_t{1} << 32;
    // A line whose decoder the client no longer holds goes last.
    static constexpr int64_t kMissingSortKey = int64_t{1} << 33;

    DecoderListBoxModel() = default;
    // The timeline, when given, orders the lines of list kind 2.
    DecoderListBoxModel(std::vector<uint8_t> deviceClasses, int listKind,
                        std::optional<uint32_t> timelineId, std::string filter);

    const std::vector<uint8_t>& GetDeviceClasses() const { return m_deviceClasses; }
    int GetListKind() const { return m_listKind; }
    std::optional<uint32_t> GetTimelineId() const { return m_timelineId; }

    // A decoder not listed yet is taken when the decoder filter passes it for one of the
    // classes.
    bool Accepts(const CDMDecoder& decoder) const;
    // A listed decoder goes only when it is hidden, in kind 4 when it lost its port, and in
    // kind 3 when it is connected or lost its port; otherwise it stays, even when the filter
    // would no longer take it.
    bool Removes(const CDMDecoder& decoder) const;
    // The order of a decoder's line: its address as a number (first byte highest), or in list
    // kind 2 with a timeline the timeline's decoders first and the devices without loop by
    // address before the others.
    int64_t SortKey(const CDMDecoder& decoder) const;

    // The menu of a line's decoder: change settings, with delete for a loop or a Quarnet, for a
    // decoder without port or a connected one; nothing for a decoder waiting on its port, whose
    // reconnection the box does not carry out.
    std::vector<ZMenuItem> ContextMenu(const CDMDecoder& decoder) const;

    // The question asked before a device is deleted from the system.
    static std::string DeleteQuestion(const CDMDecoder& decoder);

private:
    std::vector<uint8_t> m_deviceClasses;
    int m_listKind = 0;
    std::optional<uint32_t> m_timelineId;
    std::string m_filter;
};
