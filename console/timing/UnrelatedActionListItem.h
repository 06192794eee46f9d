#pragma once

#include "console/ui/ZelListBoxItem.h"

#include <cstdint>
#include <string>

// One decision of the unrelated-transponder dialog: its picture (the shared record image of its
// key + 9), its title and below it its explanation, 65 pixels high. It sorts by its key.
class CUnrelatedActionListItem : public CZelListBoxItem {
public:
    static constexpr int kHeight = 65;
    static constexpr int kImageOffset = 9;

    CUnrelatedActionListItem(int key, std::string title, std::string explanation)
        : m_key(key), m_title(std::move(title)), m_explanation(std::move(explanation)) {}

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return m_key; }
    int64_t GetSortKey() override { return m_key; }
    int GetHeight() override { return kHeight; }

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetExplanation() const { return m_explanation; }

private:
    int m_key;
    std::string m_title;
    std::string m_explanation;
};
