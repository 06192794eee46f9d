#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/ui/ZelDialog.h"

#include <string>
#include <utility>

// How many test pages were made and are alive, and how many were destroyed while a modal loop
// still ran (which the module must never do).
struct PageCounts {
    int made = 0;
    int alive = 0;
    int destroyedUnderModalLoop = 0;
};

// A page with a caption and nothing else of its own, counting its life in the test's counts.
class CountedTestPage : public CFrameLibraryPage {
public:
    static constexpr int kTemplateId = 900;

    CountedTestPage(std::string name, PageCounts& counts)
        : CFrameLibraryPage(kTemplateId), m_name(std::move(name)), m_counts(counts) {
        ++m_counts.made;
        ++m_counts.alive;
    }
    ~CountedTestPage() override {
        --m_counts.alive;
        if (!CZelDialog::ModalStack().empty()) {
            ++m_counts.destroyedUnderModalLoop;
        }
    }

    int GetTemplateId() const override { return kTemplateId; }
    COLORREF GetAccentColor() override { return 0; }
    int GetLargeImageId() override { return 0; }
    int GetTabImageId() override { return 0; }
    std::string GetCaption() override { return m_name; }

protected:
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    PageCounts& m_counts;
};
