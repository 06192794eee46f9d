/*
 * Loads the record pictures once, on first demand, and hands them out by index. The index
 * functions are static and need no loaded pictures; they add offsets to a base so that a run's
 * type, data blocks and state select one entry. The order of the resource table, these offsets and
 * the constants in the header must therefore change together.
 */
#include "console/controls/RMCommImages.h"

#include "console/ui/ZelPng.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

#include <array>

namespace {

// The picture resources in image order.
constexpr std::array<int, CRMCommImages::kImageCount> kResourceIds = {
    18013, 18015, 18014,                                            // practice
    18016, 18009, 18017,                                            // qualifying
    18010, 18012, 18011,                                            // race
    18020, 18019, 18021, 18018,                                     // competitor and result actions
    18022,                                                          // event or group
    18023,                                                          // display light bar
    18024, 18025, 18026,                                            // merges
    18027, 18029, 18028, 18030, 18032, 18031, 18033, 18035, 18034,  // runs with data blocks
    18038, 18036, 18037, 18039, 18040, 18041,                       // decoder actions
};

// Each run type takes three entries in a row: plain, running and started before.
constexpr int kQualifyingBase = 3;
constexpr int kRaceBase = 6;

}  // namespace

CRMCommImages::CRMCommImages() = default;

CRMCommImages::~CRMCommImages() = default;

CRMCommImages& CRMCommImages::Instance() {
    static CRMCommImages images;
    return images;
}

void CRMCommImages::Draw(ZDC& dc, int x, int y, int index) {
    const CZelPng* image = GetImage(index);
    if (image == nullptr) {
        DebugPrint("Error: request to show a non existent image!\r\n");
        return;
    }
    image->Draw(dc, x, y, -1, -1);
}

const CZelPng* CRMCommImages::GetImage(int index) {
    // The range is checked before loading, so a bad index does not trigger the load.
    if (index < 0 || index >= kImageCount) {
        return nullptr;
    }
    if (!m_loaded) {
        Load();
    }
    return m_images[static_cast<size_t>(index)].get();
}

void CRMCommImages::Load() {
    m_images.clear();
    for (const int id : kResourceIds) {
        auto image = std::make_unique<CZelPng>();
        // A picture that cannot be loaded stays empty and draws nothing; the loader logs it.
        image->LoadResource(id);
        // A picture is added even when its loading failed; leaving it out would shift the index of
        // those after it.
        m_images.push_back(std::move(image));
    }
    m_loaded = true;
}

// The parts add up: a running race with data blocks is 6 + 18 + 1 = 25, which is resource 18035. A
// type other than 1 or 2 gets the practice images.
int CRMCommImages::GetRunImageIndex(const CBaseRun& run) {
    int index = 0;
    switch (run.GetType()) {
        case 1:
            index = kQualifyingBase;
            break;
        case 2:
            index = kRaceBase;
            break;
        default:
            break;
    }
    if (!run.GetDataBlocks().empty()) {
        index += kDataBlockOffset;
    }
    const uint32_t flags = run.GetFlags();
    // The started flag wins when both flags are set.
    if ((flags & CBaseRun::kFlagStarted) != 0) {
        index += kRunningOffset;
    } else if ((flags & CBaseRun::kFlagStopped) != 0) {
        index += kStartedBeforeOffset;
    }
    return index;
}

int CRMCommImages::GetMergeImageIndex(const CBaseMerge& merge) {
    // A merge that is calculating or has a value counts as running, even if its setup is saved as
    // well.
    if ((merge.GetFlags() & CBaseMerge::kCalculate) != 0 || merge.GetValue() != 0) {
        return kMergeRunningImage;
    }
    if ((merge.GetFlags() & CBaseMerge::kSetupSaved) != 0) {
        return kMergeStartedBeforeImage;
    }
    return kMergeImage;
}

int CRMCommImages::GetResourceId(int index) {
    return index >= 0 && index < kImageCount ? kResourceIds[static_cast<size_t>(index)] : -1;
}
