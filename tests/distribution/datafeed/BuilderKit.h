#pragma once

#include "core/comm/VxView.h"
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/distribution/datafeed/BuilderFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

// Small fixtures of the builders' tests: a mirrored view made from the server's wire blocks and
// readers of the built bytes.
namespace builderkit {

// A mirror with an observer, its columns given as (type, key) in order.
class SmallView {
public:
    SmallView(const Columns& columns, const std::string& name = "lgView_Results",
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

// The bytes parsed as a View; a failed parse fails the test.
TramoxViews::View Parse(const std::vector<uint8_t>& bytes);
// The names of the fields a message carries on the wire (proto3 leaves zeros out).
std::set<std::string> WrittenFields(const google::protobuf::Message& message);
std::string Hex(const std::vector<uint8_t>& bytes);
// Whether the built message equals the expected one field by field; the differences otherwise.
::testing::AssertionResult SameMessage(const google::protobuf::Message& expected,
                                       const google::protobuf::Message& built);

}  // namespace builderkit
