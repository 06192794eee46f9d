#pragma once

#include "console/controls/RMListCtrl.h"

// The import wizard's last list: the target's competitors as the server's view gives them.
class CImportCompetitorListCtrl : public CRMListCtrl {
public:
    using CRMListCtrl::CRMListCtrl;
};
