#pragma once

#include "distribution/datafeed/BasePBView.h"
#include "distribution/protobuf/TramoxViews.pb.h"

#include <google/protobuf/arena.h>

// A View whose messages and texts live on one arena: a message of a hundred result rows is made
// and freed in a few large blocks instead of thousands of small ones. Builders' sources only; it
// brings the generated headers along.
class ViewOnArena {
public:
    ViewOnArena() : m_view(google::protobuf::Arena::CreateMessage<TramoxViews::View>(&m_arena)) {}
    ViewOnArena(const ViewOnArena&) = delete;
    ViewOnArena& operator=(const ViewOnArena&) = delete;

    TramoxViews::View& operator*() { return *m_view; }
    TramoxViews::View* operator->() { return m_view; }

    // The builder's message: the View's bytes.
    BasePBView::Bytes Serialize() const {
        BasePBView::Bytes bytes;
        BasePBView::SerializeView(bytes, *m_view);
        return bytes;
    }

private:
    google::protobuf::Arena m_arena;
    TramoxViews::View* m_view;
};
