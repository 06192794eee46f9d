#pragma once

#include "core/comm/VxView.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeRMComm.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

// Small fixtures of the builders' tests: a mirrored view made from the server's wire blocks, a
// comm client with competitor field definitions and settings, and a run on a track whose
// sections the test lays out.
namespace builderkit {

// Column type codes of the view messages.
enum Type : uint8_t {
    kDWord = 0,
    kInteger = 1,
    kDouble = 2,
    kString = 3,
    kTime = 4,
    kRunningTime = 5,
    kDiff = 6,
    kDate = 7,
    kDateTime = 8,
    kTransponder = 9,
};

constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

// A mirror with an observer, its columns given as (type, key) in order.
class SmallView {
public:
    SmallView(const std::vector<std::pair<uint8_t, std::string>>& columns,
              const std::string& name = "lgView_Results",
              const CParameters& parameters = CParameters());

    // The whole row set, as a full view.
    void Full(const std::vector<Bytes>& rows);
    // An update of the kind, with `during` run while the observer hears of it (the changed and
    // removed rows are readable then).
    void Added(const std::vector<Bytes>& rows, const std::function<void()>& during);
    void Modified(const std::vector<Bytes>& rows, const std::function<void()>& during);
    void Removed(const std::vector<Bytes>& rows, const std::function<void()>& during);

    CVxView* operator->() { return view.get(); }
    CVxView* get() { return view.get(); }

    ViewLogRecorder log;
    std::unique_ptr<CVxView> view;
    RecordingViewObserver observer;
};

// A data store whose competitor field list the test fills.
class FieldStore : public FakeDataStore {
public:
    size_t GetFieldCount(uint32_t kind) override;
    CBaseField* GetField(uint32_t kind, size_t index) override;
    void AddCompetitorField(const std::string& key, const std::string& name);

    std::vector<std::unique_ptr<CBaseField>> competitorFields;
};

// A comm client over a FieldStore, with the transponder usage mode settable.
struct Comm {
    Comm();
    void SetTransponderUsage(int64_t mode);

    FieldStore store;
    FakeRMComm comm{&store};
};

// A track whose section list and best-lap list the test lays out (sections in list order).
class LaidTrack : public CBaseTrack {
public:
    ~LaidTrack() override;
    CBaseSection& Add(uint8_t order, uint8_t flags, const std::string& name,
                      const std::string& shortName);

private:
    std::vector<std::unique_ptr<CBaseSection>> m_owned;
};

// A run with an id, flags and a track (not owned, may be null).
class TrackedRun : public CBaseRun {
public:
    TrackedRun(uint32_t id, CBaseTrack* track, uint32_t flags = 0);
};

// The bytes parsed as a View; a failed parse fails the test.
TramoxViews::View Parse(const std::vector<uint8_t>& bytes);
// The names of the fields a message carries on the wire (proto3 leaves zeros out).
std::set<std::string> WrittenFields(const google::protobuf::Message& message);
std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace builderkit
