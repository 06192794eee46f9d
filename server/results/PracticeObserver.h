#pragma once

#include "core/model/Observer.h"
#include "server/results/PracticeSubject.h"

#include <cstdint>

class CPracticeRow;

// A practice view derives from it and attaches to the practice table. On each notification it
// walks the table's list of the kind (added, modified, removed, touched) and reads the rows; it
// never changes them. It leaves the table when it is destroyed.
class CPracticeObserver : public CObserver<CPracticeSubject, CPracticeObserver> {
public:
    ~CPracticeObserver() override { DetachFromAll(); }

    // kind 1 added, 2 modified, 3 removed; the table gives no row and extra 0.
    virtual void OnPracticeChanged(int32_t kind, CPracticeSubject* subject, CPracticeRow* row,
                                   int32_t extra) = 0;
};
