#pragma once

#include "console/timing/LapRowIdQueue.h"
#include "console/timing/OperatorQueueDialog.h"
#include "console/timing/TimingComponent.h"
#include "console/timing/TrackRecordRule.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/TrackRecordsObserver.h"

#include <cstdint>

class CRun;
class CTrack;

// "Track Record Detected": asks, lap by lap, whether a race lap faster than its class's track
// record is the new record. Yes writes the lap time, its time of day and who drove it into the
// record and, when the operator wants it, announces it; a later record of the class within the
// run updates that class's announcement instead of adding one. The laps wait by id (see
// TrackRecordRule); a record changed elsewhere drops the laps that no longer beat it. The box
// "Create announcement" is kept in the console's profile. User interface thread.
class CAcceptTrackRecordDialog : public COperatorQueueDialog,
                                 public CTimingComponent,
                                 public CTrackRecordsObserver,
                                 public CAnnouncementsObserver {
public:
    static constexpr unsigned kTemplateId = 14534;
    static constexpr int kPictureId = 14514;
    static constexpr int kQuestionId = 14515;
    static constexpr int kLapTimeId = 14513;
    static constexpr int kAnnounceId = 14510;
    static constexpr int kYesId = 14516;
    static constexpr int kNoId = 14512;
    static constexpr const char* kSection = "TrackRecords";
    static constexpr const char* kAnnounceEntry = "CreateAnnouncement";

    explicit CAcceptTrackRecordDialog(QWidget* parent = nullptr);
    ~CAcceptTrackRecordDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    LapRowIdQueue& GetQueue() { return m_queue; }
    const TrackRecordRule& GetRule() const { return m_rule; }
    // Makes the lap shown the class's record (and announces it when asked), then shows the next.
    void Yes();
    // Leaves the record as it is, then shows the next lap.
    void No();

    void OnTrackRecordsChanged(int32_t kind, CBaseTrackRecord* trackRecord,
                               int64_t requestNumber) override;
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                int64_t requestNumber) override;

protected:
    void OnInitDialog() override;
    // Enter does not close the dialog.
    void OnOK() override {}
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    CRun* FindRun() const;
    CTrack* FindTrack() const;
    bool Beats(const CRMLapViewRow& row) const;
    bool IsAnnouncing() const;
    void Refresh();

    uint32_t m_runId = 0;
    LapRowIdQueue m_queue;
    TrackRecordRule m_rule;
};
