#pragma once

#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

class CPassingImport;

// The passings read from the decoder files, one row each, black inside the time window and grey
// outside. Rows are only shown, never chosen: a row asked for is deselected.
class CPassingImportListCtrl : public CZelListCtrl {
public:
    // The strip of the quality pictures (index 2 the best level, 5 the worst).
    static constexpr int kQualityImages = 11439;

    explicit CPassingImportListCtrl(QWidget* parent = nullptr);
    ~CPassingImportListCtrl() override;

    // The importer is not owned; its passings must not change while the list shows them.
    void Init(const CPassingImport* importer);

protected:
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    const CPassingImport* m_importer = nullptr;
    ZImageList m_images;
};
