// The results service's answers to a championship upload, as any server at the configured
// address may send them: the login outcome, the championship each upload is said to be for, and
// the address of the published page. Whatever they say, a championship counts as published only
// when its own id came back, a row leaves the checked ones only then, and the browser is only
// ever asked for an http or https page on the service's own scheme and host.
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipUploadQueue.h"
#include "distribution/online/ServiceAddress.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZServices.h"
#include "tests/console/championship/FakeUploadConnection.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/fuzz/FuzzTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kBase = "https://results.example/svc/";

class RecordingUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// Answers as bytes: a flags byte, then the "championship" value and the "url" value, each behind
// a length byte.
std::string Step(uint8_t flags, const std::string& championship, const std::string& url) {
    return std::string(1, static_cast<char>(flags)) +
           std::string(1, static_cast<char>(championship.size())) + championship +
           std::string(1, static_cast<char>(url.size())) + url;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        Step(3, "", "") + Step(1, "id-0", "") + Step(1, "id-1", "c/1"),
        Step(3, "", "") + Step(1, "id-0", "javascript:alert(1)"),
        Step(0, "", "") + Step(1, "id-0", "https://results.example/svc/x"),
        Step(3, "", "") + Step(1, "id-9", "https://results.example@evil/svc/") +
            Step(0, "id-1", "file:///etc/passwd"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    RecordingUrlOpener opener;
    ZServices::SetUrlOpener(&opener);
    FakeRMComm settings;
    FakeUploadConnection connection;
    connection.base = kBase;
    std::vector<std::unique_ptr<Championship::CChampionship>> championships;
    {
        ChampionshipUploadQueue queue(connection, settings);
        for (int i = 0; i < 3; ++i) {
            championships.push_back(std::make_unique<Championship::CChampionship>(i, i));
            championships.back()->SetName("Cup " + std::to_string(i));
            championships.back()->SetId("id-" + std::to_string(i));
            queue.AddRow(championships.back().get(), true);
        }
        queue.Start("club", "pw", true);
        while (!input.Empty() && queue.GetState() != ChampionshipUploadQueue::State::kIdle &&
               queue.GetState() != ChampionshipUploadQueue::State::kFinished) {
            const uint8_t flags = input.Byte();
            FakeUploadConnection::Answer answer;
            answer.success = (flags & 1) != 0;
            answer.loggedIn = (flags & 2) != 0;
            answer.failure = (flags & 4) != 0 ? "NOTANORGANIZATION" : "";
            answer.general["championship"] = input.Bytes(input.Byte());
            answer.general["url"] = input.Bytes(input.Byte());
            const std::string sentId = connection.LastField("id");
            const size_t checkedBefore = [&queue] {
                size_t n = 0;
                for (const auto& row : queue.GetRows())
                    n += row.checked ? 1 : 0;
                return n;
            }();
            const bool uploading = queue.GetState() == ChampionshipUploadQueue::State::kUploading;
            connection.Respond(answer);
            size_t checkedAfter = 0;
            for (const auto& row : queue.GetRows()) {
                checkedAfter += row.checked ? 1 : 0;
            }
            // A row is unchecked only by an answer that names the championship that was sent.
            if (checkedAfter != checkedBefore) {
                FUZZ_CHECK(uploading && answer.success);
                FUZZ_CHECK(checkedAfter + 1 == checkedBefore);
                FUZZ_CHECK(!sentId.empty() && answer.general["championship"] == sentId);
            }
        }
        for (const std::string& url : opener.opened) {
            FUZZ_CHECK(url.rfind("https://results.example/svc", 0) == 0);
            FUZZ_CHECK(IsServiceAddress(url, kBase));
        }
        FUZZ_CHECK(opener.opened.size() <= 1);
        FUZZ_CHECK(settings.m_texts.count("DorvikP") == 0);
    }
    ZServices::SetUrlOpener(nullptr);
    return 0;
}
