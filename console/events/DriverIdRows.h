#pragma once

#include <array>
#include <cstdint>
#include <string>

class CRMComm;

// The drivers of a team as the driver identification dialog holds them: six rows, each a
// transponder code (0 for none) and a driver name. The competitor editor fills the rows from the
// competitor on screen and reads them back when it saves. Only rows 0 to 5 exist: setting any
// other row does nothing and reading it gives code 0 and an empty name.
class DriverIdRows {
public:
    static constexpr int kRows = 6;

    void SetTransponder(int row, uint32_t code);
    uint32_t GetTransponder(int row) const;
    void SetDriverName(int row, const std::string& name);
    std::string GetDriverName(int row) const;
    void Clear();

    // The code a transponder field's text stands for, as the operator typed it: upper case first;
    // the short number of a transponder translation gives the translation's code; else an empty
    // text gives 0 and any other text its parsed code. No question about invalid codes.
    static uint32_t ReadCode(CRMComm& comm, const std::string& text);
    // The field's text for a code: the formatted code, empty for 0. Never a short number.
    static std::string CodeText(uint32_t code);

private:
    static bool IsRow(int row) { return row >= 0 && row < kRows; }

    std::array<uint32_t, kRows> m_codes{};
    std::array<std::string, kRows> m_names;
};
