#pragma once

#include "console/ui/IColumnHost.h"
#include "console/ui/ZelHeaderColumn.h"

#include <algorithm>
#include <string>
#include <vector>

// A list's header as the list control keeps one: columns by index, the display order over them,
// and how often redrawing was turned off and not on again.
class FakeColumnHeader : public IColumnHost {
public:
    bool HasHeader() const override { return exists; }
    bool AppendColumn(const CZelHeaderColumn& column) override {
        captions.push_back(column.m_caption);
        widths.push_back(column.m_width);
        order.push_back(static_cast<int>(order.size()));
        return true;
    }
    void DeleteColumn(int index) override {
        captions.erase(captions.begin() + index);
        widths.erase(widths.begin() + index);
        order.erase(std::find(order.begin(), order.end(), index));
        for (int& item : order)
            item -= item > index ? 1 : 0;
    }
    std::vector<int> GetColumnOrderArray() const override { return order; }
    void SetColumnOrderArray(const std::vector<int>& newOrder) override { order = newOrder; }
    int GetColumnWidth(int index) const override { return widths[static_cast<size_t>(index)]; }
    void SetColumnWidth(int index, int width) override {
        widths[static_cast<size_t>(index)] = width;
    }
    void SetRedraw(bool redraw) override { redrawOff += redraw ? -1 : 1; }

    bool exists = true;
    int redrawOff = 0;
    std::vector<std::string> captions;
    std::vector<int> widths;
    std::vector<int> order;
};
