#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/foundation/XmlDocument.h"

// UTF-8 forms of wide texts, so that failing comparisons print readably.
std::string U8(const std::u16string& text);
std::u16string U16(const std::string& text);

// The document's text in UTF-8.
std::string Text(const CXmlDocument& document);

// A document parsed from a UTF-8 text.
CXmlDocument ParsedDocument(const std::string& text);

// Checks that the element index of the document is what reading its text anew gives: every
// element at the same offsets with the same tag lengths, links and levels. Editing keeps the index
// in step with the text; this is how the tests see that it did.
void ExpectIndexMatchesText(const CXmlDocument& document);

std::filesystem::path XmlTestData(const std::string& name);
