#pragma once

#include "core/comm/VxViewObserver.h"

#include <functional>
#include <string>

// Writes what a table view receives as lines, for a test to read: each update as
// "view-update <name> <kind> <row count>", then each row it touched as
// "view-row <name> <kind> <row id> <column key>=<value> ..." (removed rows with kind 3). A
// number cell gives its value (times in microseconds), a running clock the bytes the server
// sent for it in hexadecimal, a text cell its text with '%', blanks and '=' written as %25, %20
// and %3D.
class ViewPrinter : public CVxViewObserver {
public:
    using LineSink = std::function<void(const std::string& line)>;

    ViewPrinter(std::string name, LineSink sink) : m_name(std::move(name)), m_sink(std::move(sink)) {}

    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // The words of a cell's value as the lines write it.
    static std::string Encode(const std::string& text);

private:
    std::string m_name;
    LineSink m_sink;
};
