#pragma once

#include <string>
#include <string_view>

// Conversions of XML file contents between an encoding, named as files declare it, and the
// UTF-16 text of a document. An unknown name, or a code page that the platform cannot convert,
// means the ANSI code page. Invalid input is substituted, never refused.

// The bytes of a file in the encoding, as UTF-16.
std::u16string ConvertText(const std::string& bytes, std::u16string_view sourceEncoding);

// The text in the encoding; `charactersLost` tells whether characters had to be substituted.
std::string ConvertText(const std::u16string& text, std::u16string_view targetEncoding,
                        bool& charactersLost);
