#pragma once

#include "core/foundation/XmlDocument.h"

#include <string>

// Records written to and read from their XML elements as the tests do it.

// A document of the text whose current element is its one element of that name.
CXmlDocument ElementDocument(const std::string& text, const std::string& name);

// The document the record writes into an empty element of that name.
template <typename Record>
std::string WrittenXml(Record& record, const std::string& name) {
    CXmlDocument document = ElementDocument("<" + name + "/>", name);
    record.SerializeXml(document, false);
    return document.GetDocumentUtf8();
}

// Reads the record from an element of that name with the attributes.
template <typename Record>
void ReadXml(Record& record, const std::string& name, const std::string& attributes) {
    CXmlDocument document = ElementDocument("<" + name + " " + attributes + "/>", name);
    record.SerializeXml(document, true);
}
