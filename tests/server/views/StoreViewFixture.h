#pragma once

#include "core/foundation/VxObject.h"
#include "tests/server/views/StoreViews.h"
#include "tests/server/views/TestViews.h"

#include <cstdint>
#include <string>
#include <vector>

class CParameters;
class CVxView;

// The record views over the result manager's real data store, as StoreViews has it, loaded with
// a data set without runs of its own: one event (kEvent, "Club race"), the default track and run,
// a merge (kMerge) and a translation. Each subscription is a client of its own, and the updates
// module 5 sends are read by kind.
class StoreViewFixture : public StoreViews {
public:
    // Ids the tests give their records: a group below kEvent, a heat below the group, a top
    // event of its own and a second run.
    static constexpr uint32_t kGroup = 0x80000002;
    static constexpr uint32_t kHeat = 0x80000003;
    static constexpr uint32_t kOtherEvent = 0x80000004;
    static constexpr uint32_t kOtherRun = 0x40000002;
    // The updates of the kinds 0-3.
    static constexpr uint16_t kAllRows = 0x8024;
    static constexpr uint16_t kAdded = 0x8025;
    static constexpr uint16_t kModified = 0x8026;
    static constexpr uint16_t kRemoved = 0x8027;

    StoreViewFixture();

    // A record message of the data manager: the record's buffer form, id first.
    template <typename TRecord>
    void Send(uint16_t id, TRecord& record) {
        Deliver(id, [&record](CVxBuffer& buffer) { WriteVxObject(buffer, record); });
    }
    // A field definition appended to the list of the kind.
    void AddField(uint32_t kind, const std::string& key, const std::string& name);

    // A mirror of the view for a client of its own, subscribed; it holds the columns and rows.
    CVxView* SubscribeClient(const std::string& name, const CParameters& parameters);

    // The ids of the update messages (0x8024-0x8027) module 5 sent since the last call.
    std::vector<uint16_t> TakeUpdates();

private:
    CountingObserver m_observer;
    size_t m_seenMessages = 0;
};

// Reading a mirror.
namespace mirror {

std::vector<std::string> ColumnKeys(const CVxView& view);
std::vector<uint32_t> RowIds(const CVxView& view);
// The texts of the column in row order; empty texts where a row lacks the cell.
std::vector<std::string> Texts(const CVxView& view, const std::string& key);
std::string Text(const CVxView& view, uint32_t rowId, const std::string& key);
// Every row's cell texts, in row order, for comparing two mirrors.
std::vector<std::vector<std::string>> AllTexts(const CVxView& view);

}  // namespace mirror
