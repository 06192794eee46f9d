/*
 * Drives a mirrored view with wire blocks and gives tests readable forms of built messages. A
 * SmallView takes its columns once, on construction, and from then on each call wraps its rows in
 * an update block and applies it to the same view, so the rows build up across calls. The free
 * functions keep no state: they parse bytes, list the fields set, print hex and compare messages.
 */
#include "tests/distribution/datafeed/BuilderKit.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <cstdio>

namespace builderkit {

SmallView::SmallView(const Columns& columns, const std::string& name, const CParameters& parameters)
    : view(std::make_unique<CVxView>(name, 9, false, parameters, 0)) {
    // Log and observer are connected first, so both are in place when the column block arrives.
    view->SetLogWriter(&log);
    observer.AttachView(view.get());
    std::vector<ViewMessages::Column> block;
    for (const auto& [type, key] : columns) {
        block.push_back({type, key, key});
    }
    ApplyColumns(*view, ViewMessages::ColumnBlock({}, block));
}

void SmallView::Full(const std::vector<Bytes>& rows) {
    ApplyFull(*view, ViewMessages::Update({}, rows));
}

namespace {

// Runs the callback from inside the update, whenever the observer's onChanged is called. The hook
// holds a reference to the caller's function, so it is cleared before returning; a later update
// would otherwise call a function that may be gone.
void During(RecordingViewObserver& observer, const std::function<void()>& during,
            const std::function<void()>& apply) {
    observer.onChanged = [&during](int32_t, CVxView*) { during(); };
    apply();
    observer.onChanged = nullptr;
}

}  // namespace

void SmallView::Added(const std::vector<Bytes>& rows, const std::function<void()>& during) {
    During(observer, during, [&] { ApplyAdded(*view, ViewMessages::Update({}, rows)); });
}

void SmallView::Modified(const std::vector<Bytes>& rows, const std::function<void()>& during) {
    During(observer, during, [&] { ApplyModified(*view, ViewMessages::Update({}, rows)); });
}

void SmallView::Removed(const std::vector<Bytes>& rows, const std::function<void()>& during) {
    During(observer, during, [&] { ApplyRemoved(*view, ViewMessages::Update({}, rows)); });
}

TramoxViews::View Parse(const std::vector<uint8_t>& bytes) {
    TramoxViews::View view;
    // EXPECT lets the function go on, so after a failed parse the caller still gets a View. Empty
    // input parses as a View with no message set.
    EXPECT_TRUE(view.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return view;
}

std::set<std::string> WrittenFields(const google::protobuf::Message& message) {
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    // Lists the top level only: a nested message appears under its field's name, not with its own
    // fields.
    message.GetReflection()->ListFields(message, &fields);
    std::set<std::string> names;
    for (const google::protobuf::FieldDescriptor* field : fields) {
        names.insert(field->name());
    }
    return names;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t byte : bytes) {
        // Room for a space, two digits and the terminating zero; the first byte goes without the
        // space.
        char part[4];
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", byte);
        text += part;
    }
    return text;
}

::testing::AssertionResult SameMessage(const google::protobuf::Message& expected,
                                       const google::protobuf::Message& built) {
    std::string differences;
    google::protobuf::util::MessageDifferencer differencer;
    // The report has to be requested before Compare, which fills it. Repeated fields are compared
    // in order, so rows in another order count as a difference.
    differencer.ReportDifferencesToString(&differences);
    if (differencer.Compare(expected, built)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences;
}

}  // namespace builderkit
