#pragma once

#include "server/views/BaseDriverView.h"

#include <string>

class CBaseRun;
class CBaseViewRow;

// All drivers of a run ranked against each other and numbered, then classified by the run's
// classification settings ("type", "percentage", "topx", "maxpos" of the run record); the drivers
// not classified stand under a heading that says why.
//
// Used on the result manager's thread.
class CDriverResultView : public CBaseDriverView {
public:
    CDriverResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CDriverResultView() override;

    bool DefineColumns() override;
    bool BuildRows() override;
    std::unique_ptr<CBaseDriverViewRow> CreateRow(uint32_t number,
                                                  CDriverResult& driver) override;

    // A strict weak ordering: drivers of competitors out of the race (statuses 4, 6 and 7) after
    // all others and among them by status; then best lap, second-best lap, their lap numbers
    // (unset times last), the larger total time, the competitor's start position, the row id.
    static bool CompareRows(const CBaseViewRow& a, const CBaseViewRow& b);
    // Classified state of every row and the classification text.
    void Classify();
    // The text under the key in the record's settings; empty when absent.
    static std::string GetRecordText(CBaseRun* record, const std::string& key);

    const std::string& GetClassificationText() const { return m_classificationText; }

private:
    std::string m_classificationText;
};
