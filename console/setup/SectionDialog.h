#pragma once

#include "console/setup/SectionModel.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>

class CData;
class CTrack;

// "Section settings": description, short description, entry and exit timeline, what the
// section shows, its length (inches or centimetres; filled from the timelines when they are
// chosen), time-out and the feed, best-lap and pit choices. OK sends it through SectionModel and
// closes; what the model refuses is shown and the dialog stays open with the values typed. The
// timelines panel also runs it to move a section off a timeline about to be deleted: then the
// section waits for the panel's commit. User interface thread.
class CSectionDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13720;
    static constexpr int kHeaderBandId = 13766;
    static constexpr int kPictureId = 13769;
    static constexpr int kTitleId = 13767;
    static constexpr int kNameId = 13719;
    static constexpr int kShortNameId = 13723;
    static constexpr int kEntryId = 13733;
    static constexpr int kExitId = 13734;
    static constexpr int kShowId = 13724;
    static constexpr int kLengthId = 13721;
    static constexpr int kUnitId = 13737;
    static constexpr int kTimeoutId = 13735;
    static constexpr int kSendToFeedId = 13725;
    static constexpr int kBestLapId = 13726;
    static constexpr int kPitSectionId = 13727;
    static constexpr int kHeaderPicture = 13678;

    explicit CSectionDialog(QWidget* parent = nullptr);

    // The section of the id, or a new one (SectionModel::kNewSection).
    void SetData(CData* data, CTrack* track, uint32_t sectionId, bool readOnly);
    // Moves the section off the timeline: it may not be chosen, and OK queues without sending.
    void SetLeavingTimeline(uint32_t timelineId);

    SectionModel::Values ReadValues() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void UpdateOk();
    void OnTimelineChosen();

    CData* m_data = nullptr;
    SectionModel::Input m_input;
};
