#pragma once

#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

class CRMComm;

namespace Championship {
class CMergeDefinition;
}

// The merge wizard's list of the merged results: "run - group" or "merge - group" with the
// record's picture (run type and state, merge state), and each result's filter. A run or merge
// that no longer exists shows an empty name.
class CMergeSourceListCtrl : public CZelListCtrl {
public:
    explicit CMergeSourceListCtrl(QWidget* parent = nullptr);

    // Neither is owned; both outlive the list.
    void SetSource(CRMComm* comm, const Championship::CMergeDefinition* definition);
    // Counts and draws the results again.
    void Refresh();
    // The selected row, -1 for none.
    int GetSelectedRow() const;
    // The text of a result's first column.
    static std::string ResultText(CRMComm* comm, uint32_t id);

    bool FillItem(ZListItem& item) const override;

private:
    CRMComm* m_comm = nullptr;
    const Championship::CMergeDefinition* m_definition = nullptr;
    ZImageList m_images;
};
