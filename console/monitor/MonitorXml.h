#pragma once

#include <cstdint>
#include <string>

class CXmlDocument;

// What the result monitor's readers and writers need of an XML document beyond its own
// operations, in UTF-8.

// The name of the cursor's current element (or node).
std::string GetNodeNameUtf8(const CXmlDocument& document);
// Makes the text the content of the current element; false when the document refused it.
bool SetDataUtf8(CXmlDocument& document, const std::string& text);
// Loads the file of the UTF-8 path. A file larger than kMaxMonitorFileBytes is refused before it
// is read (files travel between computers); false, logged, when it is refused, missing or not
// well-formed XML.
bool LoadUtf8Path(CXmlDocument& document, const std::string& path);

constexpr uint64_t kMaxMonitorFileBytes = uint64_t{16} * 1024 * 1024;
