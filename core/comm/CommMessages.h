#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMessage;

// Writes the diagnostic line of a message that a comm client has no handler for.
void ReportUnhandledMessage(const CMessage& message);


// The text of a language key in the process's translation table; the key itself when none is
// installed.
std::string LanguageText(const std::string& key);

// The display text of a timeline function code; the text of the empty key for an unknown code.
std::string TimelineFunctionText(uint32_t functionCode);

// Each byte as "%02X %s", the separator's text after every byte but the last.
std::string FormatHexBytes(const std::vector<uint8_t>& bytes, const char* separator);
