#pragma once

#include "server/views/ResultView.h"

// The result view under a name of its own, which clients choose to ask for the qualifying order by
// class unless the parameters say otherwise; the order still comes from the parameters and the
// run's type, as for every result view.
class CQualifyResultByClassView : public CResultView {
public:
    using CResultView::CResultView;
};
