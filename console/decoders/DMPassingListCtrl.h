#pragma once

#include "console/decoders/LivePassingsModel.h"
#include "console/ui/ZelListCtrl.h"
#include "core/model/DMCommObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <vector>

class CBaseTimeline;
class CBaseTrack;
class CDMComm;

// The live list of the passings the decoder manager forwards: one row per passing as it arrives,
// the newest 50,000 kept, following the end while the operator looks at the bottom; quality
// icons and, on demand, the signal and clock columns. It only shows. The rules are
// LivePassingsModel's. User interface thread.
class CDMPassingListCtrl : public CZelListCtrl, public CDMCommObserver {
public:
    static constexpr int kImages = 16534;

    explicit CDMPassingListCtrl(QWidget* parent = nullptr);
    // Saves the column set and lets go of the client.
    ~CDMPassingListCtrl() override;

    // Not owned. Clears the filter, builds the images and the columns (the signal and clock ones
    // only when asked) with the column set "decoder_passings", and follows the client.
    void Attach(CDMComm* comm, bool signalColumns);
    // Not owned; null for none. Timelines are named from the track; with a filter timeline only
    // its passings are added.
    void SetTrack(CBaseTrack* track, const CBaseTimeline* filter);
    void Clear();
    const LivePassingsModel& Model() const { return m_model; }

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;

    // CDMCommObserver
    void OnPassings(const std::vector<CBasePassing>& passings) override;

private:
    void CreateColumns(bool signalColumns);

    CDMComm* m_comm = nullptr;
    LivePassingsModel m_model;
    ZImageList m_images;
};
