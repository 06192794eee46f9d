#pragma once

#include "server/results/PracticeObserver.h"
#include "server/views/BaseView.h"

#include <cstdint>
#include <map>
#include <vector>

class CPracticeTable;
class CPracticeTopViewRow;

// The practice top: a fixed number of slots (the parameter rowcount, 1 to 100, else 10) showing
// the transponders that crossed the line most recently. A transponder keeps its slot until the
// one whose last crossing is oldest gives way to a newcomer, or until the table drops it; slots
// never move, so the top is a set of places on a board, not an order.
//
// Used on the result manager's thread.
class CPracticeTopView : public CBaseView, public CPracticeObserver {
public:
    static constexpr int32_t kDefaultSlots = 10;
    static constexpr int32_t kMaxSlots = 100;

    CPracticeTopView(CBaseModule* owner, CBaseDataCommInterface* data, CPracticeTable* practice);
    ~CPracticeTopView() override;

    bool DefineColumns() override;
    void OnPracticeChanged(int32_t kind, CPracticeSubject* subject, CPracticeRow* row,
                           int32_t extra) override;

    void UpdateSlots(int kind);
    size_t GetSlotCount() const { return m_slots.size(); }
    CPracticeTopViewRow* GetSlot(size_t index) const { return m_slots[index]; }

private:
    // The slot for a transponder without one: the first empty slot, else the one whose
    // transponder crossed longest ago (the earlier slot on equal times).
    size_t ChooseSlot() const;
    void MarkChanged(CPracticeTopViewRow* slot);

    CPracticeTable* m_practice;
    std::vector<CPracticeTopViewRow*> m_slots;
    std::map<uint32_t, size_t> m_slotOf;
    std::vector<CBaseViewRow*> m_changed;
};
