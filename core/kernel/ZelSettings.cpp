#include "core/kernel/ZelSettings.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlCodePage.h"
#include "core/foundation/XmlDocument.h"
#include "core/foundation/XmlFile.h"
#include "core/foundation/XmlMarkup.h"
#include "core/foundation/XmlTypes.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr char16_t kDeclaration[] = u"xml version=\"1.0\"";
constexpr int kMaxSetAsideNames = 100;

// "file.bad", then "file.bad-2" and so on.
std::string SetAsideName(const std::string& path, int number) {
    std::string name = path + ".bad";
    if (number > 1) {
        name += "-" + std::to_string(number);
    }
    return name;
}

}  // namespace

CZelSettings::CZelSettings(std::string rootName)
    : m_document(std::make_unique<CXmlDocument>()), m_rootName(std::move(rootName)) {}

CZelSettings::~CZelSettings() = default;

bool CZelSettings::Load(const std::string& path) {
    m_modified = false;
    m_loadFailure.clear();
    m_unloadablePath.clear();
    if (m_document->Load(path)) {
        // A document with a root of another name would get a second root at the first set and
        // could not be loaded again: it is treated like any other file that cannot be used.
        if (m_document->FindElementUtf8("/" + m_rootName)) {
            DeclareUtf8();
            return true;
        }
        m_loadFailure = "the root element is not '" + m_rootName + "'";
    } else if (std::error_code error; std::filesystem::exists(path, error)) {
        m_loadFailure = WStringToUtf8(m_document->GetResultText());
        if (m_loadFailure.empty()) {
            m_loadFailure = "the file is not well formed";
        }
    }
    if (!m_loadFailure.empty()) {
        m_unloadablePath = path;
    }
    return BuildNewDocument();
}

bool CZelSettings::BuildNewDocument() {
    m_document->SetDocumentString(u"");
    return m_document->InsertNodeAfter(XmlNodeInstruction, kDeclaration, 0) &&
           m_document->AddElementUtf8(m_rootName, "") && m_document->EnterElement();
}

void CZelSettings::DeclareUtf8() {
    // A file of an older release may declare an 8-bit encoding, which cannot hold every name,
    // path or password a setting may take: saved in it, those would come back as "?".
    const std::u16string& text = m_document->GetDocumentText();
    const std::u16string declared = FindDeclaredEncoding(text);
    if (declared.empty() || GetCodePage(declared) == kCodePageUtf8) {
        return;
    }
    const size_t start = text.find(u"<?xml");
    const size_t end = start == std::u16string::npos ? start : text.find(u"?>", start);
    if (end == std::u16string::npos) {
        return;
    }
    m_document->SetDocumentString(text.substr(0, start) + u"<?" + kDeclaration + u"?>" +
                                  text.substr(end + 2));
}

bool CZelSettings::Save(const std::string& path) {
    m_setAsidePath.clear();
    if (!m_modified) {
        return false;
    }
    if (path == m_unloadablePath && !SetAsideUnloadable()) {
        return false;
    }
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        // The folder may have gone since the process started; the tree must not be lost for it.
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    if (!m_document->Save(file, m_ownerOnly ? CAtomicFileWriter::Access::OwnerOnly
                                            : CAtomicFileWriter::Access::AsBefore)) {
        return false;
    }
    m_modified = false;
    return true;
}

bool CZelSettings::SetAsideUnloadable() {
    std::error_code error;
    if (!std::filesystem::exists(m_unloadablePath, error)) {
        m_unloadablePath.clear();
        return true;
    }
    for (int number = 1; number <= kMaxSetAsideNames; ++number) {
        const std::string name = SetAsideName(m_unloadablePath, number);
        const int result = MoveFileUtf8(m_unloadablePath, name);
        if (result == 0) {
            m_setAsidePath = name;
            m_unloadablePath.clear();
            return true;
        }
        if (result != EEXIST) {
            return false;
        }
    }
    return false;
}

bool CZelSettings::KeyPath(const std::string& key, std::string& path) const {
    // Every level must be able to become an element, so that making a path never stops halfway.
    size_t start = 0;
    for (;;) {
        const size_t slash = key.find('/', start);
        const size_t end = slash == std::string::npos ? key.size() : slash;
        if (!IsValidMarkupName(Utf8StringToWide(key.substr(start, end - start)))) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    path = "/" + m_rootName + "/" + key;
    return path.size() <= kMaxPathLength;
}

bool CZelSettings::GetString(const std::string& key, std::string& target,
                             const std::string& defaultValue) {
    std::string path;
    if (!KeyPath(key, path) || !m_document->FindElementUtf8(path)) {
        target = defaultValue;
        return false;
    }
    target = WStringToUtf8(m_document->GetElementText());
    return true;
}

bool CZelSettings::SetString(const std::string& key, const std::string& value) {
    // No settings file can carry a zero byte (loading drops it), so such a value would read
    // back differently after a restart than before it.
    std::string path;
    if (value.find('\0') != std::string::npos || !KeyPath(key, path)) {
        return false;
    }
    if (!m_document->FindElementUtf8(path) && !MakePath(path)) {
        return false;
    }
    if (!m_document->SetElementTextAt(m_document->GetCurrentPosition(), Utf8StringToWide(value),
                                      0)) {
        return false;
    }
    m_modified = true;
    return true;
}

bool CZelSettings::MakePath(const std::string& path) {
    size_t segmentStart = 1;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string segment = path.substr(segmentStart, slash - segmentStart);
        segmentStart = slash + 1;
        if (!m_document->FindElementUtf8(path.substr(0, slash)) &&
            !m_document->AddElementUtf8(segment, "")) {
            return false;
        }
        if (!m_document->EnterElement()) {
            return false;
        }
    }
    if (!m_document->FindElementUtf8(path) &&
        !m_document->AddElementUtf8(path.substr(segmentStart), "")) {
        return false;
    }
    return m_document->FindElementUtf8(path);
}
