#pragma once

#include <memory>
#include <vector>

class CBaseMerge;
class CBaseRun;
class CZelPng;
class ZDC;

// The console's one set of larger record images (32 x 32, the tracks and antennas 48 x 48): the
// clocks of a run's type and state, with a table badge when the run carries data blocks, the
// merge symbols, the folder of events and groups, and the pictures of competitor, result,
// display and decoder actions. Headers and list items draw them by index, and every window takes
// a run's or a merge's index from here so that all show a record alike. The pictures load on the
// first Draw. User interface thread.
class CRMCommImages {
public:
    static constexpr int kImageCount = 33;

    // The images of a run that has started and is running, and of one that ran before.
    static constexpr int kRunningOffset = 1;
    static constexpr int kStartedBeforeOffset = 2;
    // Clocks with a table badge follow the plain ones.
    static constexpr int kDataBlockOffset = 18;

    static constexpr int kMergeImage = 15;
    static constexpr int kMergeRunningImage = 16;
    static constexpr int kMergeStartedBeforeImage = 17;

    CRMCommImages();
    virtual ~CRMCommImages();
    CRMCommImages(const CRMCommImages&) = delete;
    CRMCommImages& operator=(const CRMCommImages&) = delete;

    // The process's images, made on first use and gone at exit.
    static CRMCommImages& Instance();

    // Draws the image at its own size with its top-left corner at (x, y). An index outside the
    // table writes an error line and draws nothing.
    void Draw(ZDC& dc, int x, int y, int index);

    static int GetRunImageIndex(const CBaseRun& run);
    static int GetMergeImageIndex(const CBaseMerge& merge);
    static int GetImageCount() { return kImageCount; }
    // The picture resource of an index; -1 outside the table.
    static int GetResourceId(int index);

    bool IsLoaded() const { return m_loaded; }
    // The picture of an index, loading the pictures first; null outside the table.
    const CZelPng* GetImage(int index);

private:
    void Load();

    std::vector<std::unique_ptr<CZelPng>> m_images;
    bool m_loaded = false;
};
