#pragma once

class QWidget;

// A view shown in one pane of a page's splitter frame, made through the dialog factory by the
// editing subsystem that builds it. The pane's window owns the pane: once the frame has placed
// the window in its splitter, the window's destruction deletes the pane, as with any child
// window. User interface thread.
class IFramePane {
public:
    virtual ~IFramePane() = default;

    virtual QWidget& GetWindow() = 0;
};
