#pragma once

#include "console/ui/ZelListBoxItem.h"
#include "console/ui/ZelPng.h"

#include <cstdint>
#include <string>

// A server offered for connection: picture, bold name, description and address. The line of a
// server entered by name has address 0 and sorts first.
class CZelConnectionListItem : public CZelListBoxItem {
public:
    static constexpr int kHeight = 70;

    CZelConnectionListItem(int picture, std::string name, std::string description, uint32_t address,
                           uint16_t port, uint32_t extra);

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int reserved,
              bool isLast) override;
    int GetKey() override { return static_cast<int>(m_address); }
    int64_t GetSortKey() override { return m_address == 0 ? -1 : int64_t{m_address}; }
    int GetHeight() override { return kHeight; }

    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    uint32_t GetAddress() const { return m_address; }
    uint16_t GetPort() const { return m_port; }
    uint32_t GetExtra() const { return m_extra; }

private:
    CZelPng m_picture;
    std::string m_name;
    std::string m_description;
    uint32_t m_address;
    uint16_t m_port;
    uint32_t m_extra;
};
