#include "core/comm/BaseDataComm.h"
#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Records that note when they are destroyed. A merge observes the runs it is calculated over and
// leaves them in its destructor, a run leaves its event and track: whatever a record depends on
// must still exist when it goes.
template <typename Record>
class JournalRecord : public Record {
public:
    JournalRecord(Journal& journal, std::string name)
        : Record(nullptr, nullptr), m_journal(journal), m_name(std::move(name)) {}
    ~JournalRecord() override { m_journal.push_back(m_name); }

private:
    Journal& m_journal;
    std::string m_name;
};

class JournalStore : public CBaseDataComm {
public:
    explicit JournalStore(Journal& journal) : m_journal(journal) {}

    void Fill() {
        m_tracks.SetAt(1, new JournalRecord<CTrack>(m_journal, "track"));
        m_events.SetAt(2, new JournalRecord<Cevent>(m_journal, "event"));
        m_runs.SetAt(3, new JournalRecord<CRun>(m_journal, "run"));
        m_merges.SetAt(4, new JournalRecord<CMerge>(m_journal, "merge"));
    }

    // The store's link to its server plays no part here.
    std::unique_ptr<CMessage> NewMessage(uint16_t) override { return nullptr; }
    void SetCurrentRun(CBaseRun*) override {}
    void OnRunPassingsCleared(CBaseRun*) override {}

private:
    Journal& m_journal;
};

TEST(BaseDataCommTest, ClearedRecordsGoDependentsFirst) {
    Journal journal;
    JournalStore store(journal);
    store.Fill();
    store.ClearAllRecords();
    // Taken out at once, destroyed only at the end of the message.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(store.FindRun(3), nullptr);
    store.EndOfMessage();
    EXPECT_EQ(journal, (Journal{"merge", "run", "event", "track"}));
}

TEST(BaseDataCommTest, StoreDestroyedWithItsRecordsDependentsFirst) {
    Journal journal;
    {
        JournalStore store(journal);
        store.Fill();
    }
    EXPECT_EQ(journal, (Journal{"merge", "run", "event", "track"}));
}

}  // namespace
