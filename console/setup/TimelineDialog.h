#pragma once

#include "console/setup/TimelineModel.h"
#include "console/ui/ZelDialog.h"

class CData;

// "Timeline Settings": the name, short name, distance from the start/finish line (in inches or
// centimetres), type, first-after-pit-out choice and feed choice of one timeline of a track, or
// of a new one. OK sends it through TimelineModel and closes; what the model refuses is shown
// and the dialog stays open with the values typed. The timelines panel owns it, fills Input and
// runs it. User interface thread.
class CTimelineDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 13731;
    static constexpr int kHeaderBandId = 13766;
    static constexpr int kPictureId = 13769;
    static constexpr int kTitleId = 13767;
    static constexpr int kGroupId = 13750;
    static constexpr int kNameId = 13741;
    static constexpr int kShortNameId = 13740;
    static constexpr int kDistanceId = 13742;
    static constexpr int kUnitId = 13756;
    static constexpr int kTypeId = 13765;
    static constexpr int kFirstAfterPitOutLabelId = 13768;
    static constexpr int kFirstAfterPitOutId = 13726;
    static constexpr int kSendToFeedLabelId = 13722;
    static constexpr int kSendToFeedId = 10851;
    static constexpr int kHeaderPicture = 13678;

    explicit CTimelineDialog(QWidget* parent = nullptr);

    // Set once by the panel.
    void SetLinks(CData* data, bool readOnly);
    // Set before each run.
    TimelineModel::Input& GetInput() { return m_input; }

    // The values on screen.
    TimelineModel::Values ReadValues() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void UpdateOk();

    CData* m_data = nullptr;
    TimelineModel::Input m_input;
};
