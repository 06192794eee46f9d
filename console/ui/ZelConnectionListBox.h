#pragma once

#include "console/ui/ZelListBox.h"

#include <cstdint>
#include <string>

class CUTF8Edit;

// The servers offered for connection, one line each, and a first line for a server entered by
// name, whose name is typed into an edit box shown over that line while it is selected.
class CZelConnectionListBox : public CZelListBox {
public:
    static constexpr int kEditId = 10000;

    explicit CZelConnectionListBox(QWidget* parent = nullptr);
    // The base list empties itself as it goes and says its selection changed; by then this part
    // no longer exists, so it stops listening first.
    ~CZelConnectionListBox() override;

    // Adds a server line unless one with the address is listed (address 0: the by-name line).
    void AddConnection(int picture, const std::string& name, const std::string& description,
                       uint32_t address, uint16_t port, uint32_t extra);
    // As AddConnection; the first call also makes the name box and selects the first line.
    void AddConnectionEntry(int picture, const std::string& name, const std::string& description,
                            uint32_t address, uint16_t port, uint32_t extra);
    // Shows the name box over the selected by-name line (its text selected, with the focus);
    // hides it for a server line.
    void UpdateEditForSelection();
    // The selected server's address (network byte order) and port; for the by-name line the
    // name's first IPv4 address. False without a selection, for a name of two characters or
    // less, or when the name does not resolve.
    bool GetSelectedConnection(uint32_t& address, uint16_t& port) const;

    // Null until AddConnectionEntry made it.
    CUTF8Edit* NameEdit() const { return m_edit; }

private:
    CUTF8Edit* m_edit = nullptr;
};
