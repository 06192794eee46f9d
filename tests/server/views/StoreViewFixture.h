#pragma once

#include "core/foundation/VxObject.h"
#include "tests/core/comm/DataStoreFixture.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/TestViews.h"

#include <cstdint>
#include <string>
#include <vector>

class CParameters;
class CVxView;

// Views over the result manager's real data store: the store loaded with a small data set of
// the data manager and changed by the data manager's own messages, the server's views behind the
// loopback, and each client's mirror read as a console reads it.
class StoreViewFixture : public DataStoreFixture {
public:
    static constexpr uint32_t kEvent = 0x80000001;
    static constexpr uint32_t kDefaultTrack = 1;
    static constexpr uint32_t kDefaultRun = 0x40000000;

    // Loads a data set with one event (kEvent, "Club race"), the default track and run, a
    // merge and a translation.
    StoreViewFixture();

    // A record message of the data manager: the record's buffer form, id first.
    template <typename TRecord>
    void Send(uint16_t id, TRecord& record) {
        Deliver(id, [&record](CVxBuffer& buffer) { WriteVxObject(buffer, record); });
    }
    // A field definition appended to the list of the kind.
    void AddField(uint32_t kind, const std::string& key, const std::string& name);

    // A mirror of the view for a client of its own, subscribed; it holds the columns and rows.
    CVxView* Subscribe(const std::string& name, const CParameters& parameters);
    // The same client's mirror again.
    CVxView* SubscribeAgain(size_t client, const std::string& name, const CParameters& parameters);

    // The ids of the update messages (0x8024-0x8027) module 5 sent since the last call.
    std::vector<uint16_t> TakeUpdates();

    ViewLoopback& Loopback() { return m_loopback; }

private:
    ViewLoopback m_loopback;
    CountingObserver m_observer;
    std::vector<ViewLoopback::Client*> m_clients;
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
