#pragma once

#include "server/views/BaseDriverView.h"

class CBaseViewRow;

// The drivers of a run competitor by competitor: each competitor's drivers ordered by their best
// laps under a heading with the competitor's name (keys 3, 5, 7 ...).
//
// Used on the result manager's thread.
class CDriverView : public CBaseDriverView {
public:
    CDriverView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CDriverView() override;

    bool DefineColumns() override;
    bool BuildRows() override;
    std::unique_ptr<CBaseDriverViewRow> CreateRow(uint32_t number,
                                                  CDriverResult& driver) override;

    // Within a competitor by best lap, its lap, second-best lap and its lap (unset times
    // last); competitors in the order of the results, which the row ids follow.
    static bool CompareRows(const CBaseViewRow& a, const CBaseViewRow& b);
};
