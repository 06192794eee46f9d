#pragma once

#include "console/ui/ZelListBoxItem.h"

#include <cstdint>
#include <string>

// One action of the connect wizard's first page: its picture, its title in bold and its
// description below, 60 pixels high. It sorts by its action key, so the list stands in key order
// whatever order the actions were added in.
class CDecoderGeneralActionListItem : public CZelListBoxItem {
public:
    static constexpr int kHeight = 60;

    // The texts as shown; the image is one of the shared record images.
    CDecoderGeneralActionListItem(int key, std::string title, std::string description, int image)
        : m_key(key),
          m_title(std::move(title)),
          m_description(std::move(description)),
          m_image(image) {}

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return m_key; }
    int64_t GetSortKey() override { return m_key; }
    int GetHeight() override { return kHeight; }

    const std::string& GetTitle() const { return m_title; }

private:
    int m_key;
    std::string m_title;
    std::string m_description;
    int m_image;
};
