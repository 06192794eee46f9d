/*
 * Drives a view with raw message bytes and turns what it does into plain strings and numbers that
 * a test can compare. The Apply functions wrap the bytes in a fresh buffer and pass it to one view
 * method; the observer and the log recorder collect the calls they get in order; VisibleOrder and
 * Ids read the rows back. PosNameView joins these parts into a ready view with two columns.
 */
#include "tests/core/comm/ViewTestKit.h"

#include "tests/support/BufferContent.h"

void RecordingViewObserver::OnViewColumnsChanged(CVxView* /*view*/) {
    events.push_back("columns");
}

void RecordingViewObserver::OnViewRowsChanging(int32_t kind, CVxView* /*view*/) {
    events.push_back("changing " + std::to_string(kind));
}

void RecordingViewObserver::OnViewRowsChanged(int32_t kind, CVxView* view) {
    events.push_back("changed " + std::to_string(kind));
    // The event is stored before the callback runs, so a callback that looks at events finds its
    // own "changed" entry there. An empty callback is skipped, as calling it would throw
    // std::bad_function_call.
    if (onChanged) {
        onChanged(kind, view);
    }
}

void RecordingViewObserver::OnViewDestroyed(CVxView* /*view*/) {
    events.push_back("destroyed");
}

void ViewLogRecorder::WriteLog(const std::string& category, const std::string& text,
                               uint8_t /*level*/, uint32_t /*context*/) {
    lines.push_back(category + ": " + text);
}

std::string VisibleOrder(const CVxView& view) {
    std::string order;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        if (!order.empty()) {
            order += ' ';
        }
        if (!row->IsGroupRow()) {
            order += std::to_string(row->GetId());
        } else if (row->GetGroup() == -1) {
            order += 's';
        } else {
            order += 'h' + std::to_string(row->GetGroup());
        }
    }
    return order;
}

std::vector<int32_t> Ids(const std::vector<CVxViewRow*>& rows) {
    std::vector<int32_t> ids;
    for (const CVxViewRow* row : rows) {
        ids.push_back(row->GetId());
    }
    return ids;
}

void ApplyColumns(CVxView& view, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    view.SerializeColumns(buffer, true);
}

void ApplyFull(CVxView& view, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    view.Serialize(buffer, true);
}

void ApplyAdded(CVxView& view, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    view.ApplyAddedRows(buffer);
}

void ApplyModified(CVxView& view, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    view.ApplyModifiedRows(buffer);
}

void ApplyRemoved(CVxView& view, const Bytes& bytes) {
    CVxBuffer buffer = Received(bytes);
    view.ApplyRemovedRows(buffer);
}

PosNameView::PosNameView(const std::string& name, bool isPrivate, int32_t grouping)
    : view(std::make_unique<CVxView>(name, 7, isPrivate, CParameters(), grouping)) {
    view->SetLogWriter(&log);
    observer.AttachView(view.get());
    ApplyColumns(*view, ViewMessages::ColumnBlock(
                            {}, {{1, "lgHeader_Pos", "Pos"}, {3, "lgHeader_Name", "Name"}}));
    // The observer was attached before the columns went in, so their event is dropped here and a
    // test can compare the events from its own first message on.
    observer.events.clear();
}

Bytes PosNameView::MakeRow(int32_t id, int32_t pos, const std::string& name, int32_t group) {
    return ViewMessages::Row(
        id, group,
        ViewMessages::Cat({ViewMessages::IntegerCell(pos), ViewMessages::StringCell(name)}));
}
