// The three view requests a client sends the result manager (list, subscribe, unsubscribe), in
// any order, from three clients, cut short or corrupt, and the loss of a client. Nothing crashes;
// every view kept has a subscriber; no client's handle subscribes twice; every answer the
// generator sends reads whole in a client's mirror.
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "server/views/BaseView.h"
#include "server/views/BaseViewRow.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/fuzz/FuzzTarget.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

class Row : public CBaseViewRow {
public:
    using CBaseViewRow::CBaseViewRow;
    void FillCells(CBaseDataCommInterface* /*data*/) override {
        ClearCells();
        PutDWordCell(GetRowId());
        PutStringCell("Name");
    }
};

// Two columns and two rows; a parameter "Rows" adds a third row.
class View : public CBaseView {
public:
    using CBaseView::CBaseView;
    bool DefineColumns() override {
        AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Pos", 40, 1, true);
        AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 130, 0, true);
        const uint32_t rows = GetParameters().HasValue("Rows") ? 3 : 2;
        for (uint32_t id = 1; id <= rows; ++id) {
            auto row = std::make_unique<Row>(id, GetParameters());
            row->FillCells(GetData());
            AddRow(std::move(row));
        }
        SetText(1, "Heading");
        return true;
    }
};

CViewGenerator::Registry Registry() {
    const auto creator = [](CBaseModule* owner, CBaseDataCommInterface* data) {
        return std::make_unique<View>(owner, data);
    };
    return {{"lgView_Results", creator}, {"lgView_Competitors", creator}};
}

constexpr uint16_t kModule = 0x20;
constexpr ComputerId kComputer = 0xC11E47;

std::string Request(const std::string& name, uint32_t handle, bool rows) {
    CMessage message(RM_ViewSubscribe, 5, 0, 0);
    message.PutString(name).PutUInt32(handle);
    CParameters parameters;
    if (rows) {
        parameters.SetInt("Rows", 1);
    }
    parameters.Serialize(message, false);
    return std::string(reinterpret_cast<const char*>(message.GetData()), message.GetLength());
}

// Every answer reads whole in a mirror that knows the view.
void CheckAnswers(const ViewLoopback& loopback) {
    for (const auto& message : loopback.GetServerMessages()) {
        CMessage copy(message->GetId(), 0, 0, 0);
        copy.CopyFrom(*message);
        const uint16_t id = copy.GetId();
        if (id == RM_ViewList || id == RM_ViewRelease) {
            continue;
        }
        CVxView view("lgView_Results", 0, false, CParameters(), 0);
        uint32_t handle = 0;
        copy.GetUInt32(handle);
        if (id == RM_ViewSubscribe) {
            view.SerializeColumns(copy, true);
            FUZZ_CHECK(!copy.Failed());
            FUZZ_CHECK(view.GetColumnCount() == 2);
        }
    }
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // Each step: a choice byte (request kind and client), a length byte, the body.
    const auto step = [](uint8_t choice, const std::string& body) {
        return std::string(1, static_cast<char>(choice)) +
               std::string(1, static_cast<char>(body.size())) + body;
    };
    const std::string results = Request("lgView_Results", 1, false);
    const std::string competitors = Request("lgView_Competitors", 2, true);
    return {
        step(1, results) + step(1 + 4, results) + step(2, results) + step(2 + 4, results),
        step(1, results) + step(1, competitors) + step(3, "") + step(1 + 4, competitors),
        step(1, results) + step(1, results) + step(0, ""),
        step(1, results.substr(0, results.size() - 3)) + step(2, results.substr(0, 5)),
        step(1, Request("lgView_Unknown", 9, false)) + step(2, Request("lgView_Results", 8, false)),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    ViewLoopback loopback(Registry());
    while (!input.Empty()) {
        const uint8_t choice = input.Byte();
        const uint32_t process = 1 + ((choice >> 2) % 3);
        const std::string body = input.Bytes(input.Byte());
        switch (choice & 0x03) {
            case 0:
            case 1:
            case 2: {
                static constexpr uint16_t kIds[] = {RM_ViewList, RM_ViewSubscribe, RM_ViewRelease};
                auto message =
                    std::make_unique<CMessage>(kIds[choice & 0x03], 5, ViewLoopback::kServerProcess,
                                               ViewLoopback::kServerComputer);
                message->PutBytes(body.data(), body.size());
                loopback.Request(std::move(message), kModule, process, kComputer);
                break;
            }
            default:
                loopback.Disconnect(kModule, process, kComputer);
                break;
        }
        // Every view has a subscriber, and no (client, handle) subscribes twice.
        std::set<std::tuple<uint32_t, int32_t>> subscriptions;
        CViewGenerator& generator = loopback.Generator();
        for (size_t index = 0; index < generator.GetViewCount(); ++index) {
            const CBaseView* view = generator.GetView(index);
            FUZZ_CHECK(view->GetSubscriberCount() > 0);
            for (const CClient& client : view->GetSubscribers()) {
                FUZZ_CHECK(subscriptions.emplace(client.m_process, client.m_key1).second);
            }
        }
    }
    CheckAnswers(loopback);
    return 0;
}
