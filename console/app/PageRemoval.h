#pragma once

#include <functional>

class CFrameLibraryChildWnd;

// Takes a console function's pages out of its window when the server goes, never while a modal
// loop still runs: a page's dialog may be on the stack below it. The disconnect cancels the
// modal dialogs and tells the pages at once; the pages go now when no loop runs, else as soon as
// every loop has returned. Pages asked for again while the removal waits are built right after
// it, so a quick reconnection never doubles them. User interface thread.
class PageRemoval {
public:
    // `build` makes the pages and tells the window; the window outlives this object.
    PageRemoval(CFrameLibraryChildWnd& window, std::function<void()> build);

    // Builds the pages now, or right after a removal that waits.
    void Build();
    // The connection went: modal dialogs cancelled, the pages removed and told (now or later).
    // A build that waited is forgotten.
    void Disconnect();
    bool IsPending() const { return m_pending; }

private:
    // Removes the pages once no modal loop runs, looking again until then.
    void RemoveWhenModalLoopsEnd(int delayMs);

    CFrameLibraryChildWnd& m_window;
    std::function<void()> m_build;
    bool m_pending = false;
    bool m_buildPending = false;
};
