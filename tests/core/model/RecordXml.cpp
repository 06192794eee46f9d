/*
 * Builds the tests' XML documents; a failed parse or search is reported without stopping the test.
 */
#include "tests/core/model/RecordXml.h"

#include <gtest/gtest.h>

CXmlDocument ElementDocument(const std::string& text, const std::string& name) {
    CXmlDocument document;
    EXPECT_TRUE(document.SetDocumentUtf8(text));
    EXPECT_TRUE(document.FindElementUtf8(name));
    return document;
}
