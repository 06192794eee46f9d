#pragma once

#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/kernel/VxLogWriter.h"
#include "tests/core/comm/ViewMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An observer that writes down every call it gets, e.g. "changing 2", "changed 2".
class RecordingViewObserver : public CVxViewObserver {
public:
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanging(int32_t kind, CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    std::vector<std::string> events;
    // Runs inside OnViewRowsChanged, while the view is as the observer sees it.
    std::function<void(int32_t, CVxView*)> onChanged;
};

// Log lines written through it (a name of its own: tests/fakes has a RecordingLogWriter, and one
// test program may link both).
class ViewLogRecorder : public CVxLogWriter {
public:
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override;

    std::vector<std::string> lines;
};

// The visible rows in order: a row's id, "s" for a spacer, "h<group>" for a group header.
std::string VisibleOrder(const CVxView& view);
// The ids of rows in a list.
std::vector<int32_t> Ids(const std::vector<CVxViewRow*>& rows);

// Each hands the bytes to the view as its client would, after the view id.
void ApplyColumns(CVxView& view, const Bytes& bytes);
void ApplyFull(CVxView& view, const Bytes& bytes);
void ApplyAdded(CVxView& view, const Bytes& bytes);
void ApplyModified(CVxView& view, const Bytes& bytes);
void ApplyRemoved(CVxView& view, const Bytes& bytes);

// A view with an observer and the columns "lgHeader_Pos" (integer) and "lgHeader_Name" (text).
struct PosNameView {
    explicit PosNameView(const std::string& name = "lgView_Runs", bool isPrivate = false,
                         int32_t grouping = 0);

    // A row of these columns.
    static Bytes MakeRow(int32_t id, int32_t pos, const std::string& name, int32_t group = 0);

    ViewLogRecorder log;
    std::unique_ptr<CVxView> view;
    RecordingViewObserver observer;
};
