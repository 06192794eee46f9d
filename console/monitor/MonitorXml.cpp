/*
 * Reads and writes element names and text in UTF-8 over a wide-text XML document, and loads whole
 * files into one. The loader checks the size first, then parses, and logs each refusal.
 */
#include "console/monitor/MonitorXml.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"

#include <filesystem>
#include <system_error>

std::string GetNodeNameUtf8(const CXmlDocument& document) {
    return WStringToUtf8(document.GetNodeName());
}

bool SetDataUtf8(CXmlDocument& document, const std::string& text) {
    return document.SetElementTextAt(document.GetCurrentPosition(), Utf8StringToWide(text), 0);
}

bool LoadUtf8Path(CXmlDocument& document, const std::string& path) {
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // A size that cannot be read does not refuse the file here; Load then meets the same file and
    // its result text is logged.
    if (!error && size > kMaxMonitorFileBytes) {
        DebugPrint("monitor file refused, %ju bytes: %s\r\n", size, path.c_str());
        // Replaces what the document held, so a refused file leaves no earlier content behind.
        document.SetDocumentUtf8(std::string());
        return false;
    }
    if (!document.Load(file) || !document.IsDocumentWellFormed()) {
        DebugPrint("monitor file not read: %s: %s\r\n", path.c_str(),
                   WStringToUtf8(document.GetResultText()).c_str());
        return false;
    }
    return true;
}
