#pragma once

#include "server/views/LapsOfCompetitorView.h"

#include <cstdint>
#include <string>

class CLapRow;
class CResultRow;

// The laps of competitors grouped by competitor and, within a competitor, by driver: for each
// block of laps one driver drove in a row, a heading row with the driver's name, the laps, a row
// with the block's fastest lap and a blank row. Sections are shown as texts, one or two columns
// per section of the track.
//
// Used on the result manager's thread.
class CLapsOfCompetitorViewEx : public CLapsOfCompetitorView {
public:
    CLapsOfCompetitorViewEx(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CLapsOfCompetitorViewEx() override;

    bool DefineColumns() override;

protected:
    // Row ids count 0, 1, 2 ... over the whole view.
    void AddCompetitorRows(CResultRow& resultRow, uint32_t groupKey,
                           const CLapValuesMemo::Laps* memo, bool keep) override;
    // The driver names as well: the drivers' headings show them.
    void AppendRowsKey(std::string& key, const CResultRow& row, uint32_t groupKey) const override;
    // The texts of the flag kinds as well: the lap rows' flag cells are written from them.
    void AppendBuildKey(std::string& key) const override;
};
