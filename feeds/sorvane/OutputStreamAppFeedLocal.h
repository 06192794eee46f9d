#pragma once

#include <cstdint>
#include <string>

#include "feeds/sorvane/OutputStreamSorvane.h"

// The local app feed's stream: the scoreboard records over TCP only, to a crowd of phones and
// tablets, with texts in UTF-8. Its only settings are whether it is on and its TCP port, both 0
// until a console sets them; it never opens a serial line.
class COutputStreamAppFeedLocal : public COutputStreamSorvane {
public:
    using COutputStreamSorvane::COutputStreamSorvane;

    void LoadSettings() override;
    void SaveSettings() override;
    // A changed set is stored; the server starts when the stream is on and not yet running (a
    // new port counts from the next start) and stops when it is off.
    bool ReadSettings(CVxBuffer& buffer) override;
    void WriteSettings(CVxBuffer& buffer) override;
    // The text between double quotes, in UTF-8, with quotes and line ends made harmless as in
    // every stream.
    std::string FormatField(const std::string& text) override;
    // UTF-8: never between the bytes of one character.
    size_t CharacterBoundary(const std::string& formatted, size_t cut) const override;
};
