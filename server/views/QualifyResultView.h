#pragma once

#include "server/views/ResultView.h"

// The result view under a name of its own, which clients choose to ask for the qualifying order
// unless the parameters say otherwise; the order still comes from the parameters and the run's
// type, as for every result view.
class CQualifyResultView : public CResultView {
public:
    using CResultView::CResultView;
};
