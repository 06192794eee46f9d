#pragma once

#include "console/decoders/NoiseGraph.h"
#include "console/ui/ZelListBoxItem.h"

#include <cstdint>
#include <string>

class CDMDecoder;
class TimelineItemsModel;

// A line of the timeline list for a decoder on a timeline (or on none): its picture and state,
// names, address, noise graph, battery, last loop trigger and problems. It holds the decoder and
// timeline ids and looks the decoder up on every drawing, so a decoder list that replaced the
// records leaves it drawing the new one, or nothing. The noise graph and the problems line are
// kept between drawings and made again only when the decoder's status changed.
class CDMDecoderTimelineItem : public CZelListBoxItem {
public:
    static constexpr COLORREF kGreyText = RGB(128, 128, 128);
    static constexpr COLORREF kPassedBackground = RGB(230, 230, 230);
    static constexpr COLORREF kRed = RGB(222, 50, 50);
    static constexpr COLORREF kSeparator = RGB(192, 192, 192);

    CDMDecoderTimelineItem(const TimelineItemsModel& model, uint32_t decoderId, uint32_t timelineId,
                           int64_t sortKey);

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return static_cast<int>(m_decoderId); }
    int64_t GetSortKey() override { return m_sortKey; }
    int GetHeight() override;

    uint32_t GetTimelineId() const { return m_timelineId; }
    const NoiseGraph& GetNoiseGraph() const { return m_noise; }

private:
    // The problems line of the decoder's latest status, made again only when it changed.
    const std::string& Problems(const CDMDecoder& decoder);

    const TimelineItemsModel& m_model;
    uint32_t m_decoderId;
    uint32_t m_timelineId;
    int64_t m_sortKey;
    NoiseGraph m_noise;
    uint64_t m_problemsState = ~uint64_t{0};
    std::string m_problems;
};
