/*
 * Keeps the table of user texts and chooses, formats and shortens the text for each lookup.
 * LoadLanguages reads just the headers of the language files to build the list; SelectLanguage
 * later reads the pairs of one file and swaps them in. Every text lookup of a table ends in
 * FormatTextV, which weighs the translation against the default text under a shared lock.
 * Serialize moves the whole table through a buffer, and an atomic pointer names the table that the
 * process uses.
 */
#include "core/foundation/Languages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/foundation/FileFunctions.h"
#include "core/foundation/SafeFormat.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/VxBuffer.h"

namespace {

// The longest text a lookup uses, and the longest result in UTF-16 units.
constexpr size_t kMaxLookupText = 1023;
// Applied after formatting, since arguments can make the result longer than the text looked up.
constexpr size_t kMaxResultUnits = 1023;
// Far above the largest table; a longer file is refused before it is read.
constexpr uint32_t kMaxFileSize = 64u << 20;

// Doesn't own the table: whoever installs one must keep it alive while other threads may still use
// the pointer.
std::atomic<CLanguages*> g_current{nullptr};

// What ReadLanguageFile has read so far. After a result other than kRead it may be partly filled
// and must not be used.
struct LanguageFile {
    int32_t value = 0;
    int32_t number = 0;
    std::string name;
    CLanguages::TextMap texts;
};

// Empty and unreadable files are kept apart from damaged ones because LoadLanguages passes over
// the former silently and prints a message for the latter.
enum class ReadResult { kRead, kUnreadable, kEmpty, kDamaged };

// Marks the buffer as failed, as a read past its end would.
void MarkFailed(CVxBuffer& buffer) {
    buffer.SetPosition(buffer.GetLength() + 1);
}

// Reads a counted text of at most kMaxFileText bytes. Invalid UTF-8 sequences become U+FFFD, so
// that every lookup gives valid UTF-8.
bool ReadFileText(CVxBuffer& buffer, std::string& text, bool clean) {
    uint32_t length = 0;
    buffer.GetUInt32(length);
    // The length is checked before the resize, so a damaged count can't ask for up to 4 GB.
    if (buffer.Failed() || length > CLanguages::kMaxFileText) {
        return false;
    }
    text.resize(length);
    buffer.GetBytes(text.data(), length);
    if (buffer.Failed()) {
        return false;
    }
    if (clean && !text.empty()) {
        // Cleaning can lengthen the text: one invalid byte becomes the three bytes of U+FFFD. A
        // text within the file limit may thus end up longer than kMaxLookupText, which FormatTextV
        // checks again.
        text = WStringToUtf8(Utf8StringToWide(text));
    }
    return true;
}

// The layout is value, number, name, pair count, then the pairs, as WriteLanguageFile puts them.
// Without withTexts the reading stops after the name, so damage among the pairs shows up only when
// the language is selected. The problem text is set for kDamaged alone; otherwise the caller's
// initial text stays.
ReadResult ReadLanguageFile(const std::string& path, bool withTexts, LanguageFile& file,
                            const char*& problem) {
    CFileHandle handle;
    uint32_t size = 0;
    if (OpenFileForRead(handle, path) != 0 || GetFileLength(handle, size) != 0) {
        return ReadResult::kUnreadable;
    }
    if (size == 0) {
        return ReadResult::kEmpty;
    }
    if (size > kMaxFileSize) {
        problem = "too large";
        return ReadResult::kDamaged;
    }
    CVxBuffer buffer(size);
    if (!buffer.SetSize(size) ||
        ReadFileData(handle, buffer.GetData(), static_cast<int>(size)) != static_cast<int>(size)) {
        return ReadResult::kUnreadable;
    }
    buffer.Rewind();
    buffer.GetInt32(file.value).GetInt32(file.number);
    if (!ReadFileText(buffer, file.name, true)) {
        problem = "bad header";
        return ReadResult::kDamaged;
    }
    if (!withTexts) {
        return ReadResult::kRead;
    }
    int32_t count = -1;
    buffer.GetInt32(count);
    if (buffer.Failed() || count < 0) {
        problem = "bad pair count";
        return ReadResult::kDamaged;
    }
    std::string key;
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        // Keys are read without cleaning, because they must match the program's keys byte for
        // byte.
        if (!ReadFileText(buffer, key, false) || !ReadFileText(buffer, text, true)) {
            problem = "truncated, or a text longer than 1023 bytes";
            return ReadResult::kDamaged;
        }
        // An empty text counts as no translation. If a key occurs twice, the later text that isn't
        // empty wins.
        if (!text.empty()) {
            file.texts[key] = text;
        }
    }
    return ReadResult::kRead;
}

// True when every conversion has an argument of its kind.
bool ArgumentsFit(const std::string& conversions, std::span<const CFormatArg> args) {
    // Spare arguments are allowed, missing ones are not. For "s" one text argument fits, also with
    // more behind it, but an argument of another kind in first place doesn't.
    if (conversions.size() > args.size()) {
        return false;
    }
    for (size_t i = 0; i < conversions.size(); ++i) {
        const bool isText = args[i].GetKind() == CFormatArg::Kind::kText;
        if (conversions[i] == '?' || isText != (conversions[i] == 's')) {
            return false;
        }
    }
    return true;
}

// Cuts a UTF-8 text to at most maxUnits UTF-16 units, at a character boundary.
void CutToUnits(std::string& text, size_t maxUnits) {
    size_t units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte
        }
        // A lead byte from 0xF0 on starts a four-byte character, which takes a surrogate pair in
        // UTF-16. With a limit of 1023, 1022 ASCII letters followed by such a character come to
        // 1024 units, so the cut falls before it and 1022 bytes remain.
        units += byte >= 0xF0 ? 2 : 1;
        if (units > maxUnits) {
            text.resize(i);
            return;
        }
    }
}

// Takes no lock itself; Serialize holds it around both calls.
void WriteTexts(CVxBuffer& buffer, const CLanguages::TextMap& texts) {
    buffer.PutInt32(static_cast<int32_t>(texts.size()));
    for (const auto& [key, text] : texts) {
        buffer.PutString(key).PutString(text);
    }
}

bool ReadTexts(CVxBuffer& buffer, CLanguages::TextMap& texts) {
    int32_t count = -1;
    buffer.GetInt32(count);
    if (count < 0) {
        MarkFailed(buffer);
    }
    std::string key;
    std::string text;
    // Stopping at the first failure keeps a damaged, huge count from running on. Unlike language
    // files, this form keeps pairs with an empty text.
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        buffer.GetString(key).GetString(text);
        texts[key] = text;
    }
    return !buffer.Failed();
}

}  // namespace

CLanguages::CLanguages() = default;

CLanguages::~CLanguages() {
    // A failed exchange writes the current pointer into its first argument, hence the local copy.
    // The global is cleared only if it still names this table, so destroying an old table leaves a
    // newer one installed.
    CLanguages* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

void CLanguages::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CLanguages::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        std::shared_lock lock(m_textsMutex);
        buffer.PutUInt32(static_cast<uint32_t>(m_selected));
        buffer.PutInt32(static_cast<int32_t>(m_languages.size()));
        for (const auto& language : m_languages) {
            // The value goes before the number, the reverse of the CLanguage constructor's order;
            // the reading half must keep the same sequence. Negative values survive the casts: -1
            // is written as 4294967295 and comes back as -1.
            buffer.PutUInt32(static_cast<uint32_t>(language->GetValue()))
                .PutUInt32(static_cast<uint32_t>(language->GetNumber()))
                .PutString(language->GetName())
                .PutString(language->GetFilePath());
        }
        WriteTexts(buffer, m_defaultTexts);
        WriteTexts(buffer, m_languageTexts);
        return;
    }

    uint32_t selected = 0;
    int32_t count = -1;
    buffer.GetUInt32(selected).GetInt32(count);
    if (count < 0) {
        MarkFailed(buffer);
    }
    // Everything is read into locals first, and the members are replaced only after the last read
    // has succeeded.
    std::vector<std::unique_ptr<CLanguage>> languages;
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        uint32_t value = 0;
        uint32_t number = 0;
        std::string name;
        std::string path;
        buffer.GetUInt32(value).GetUInt32(number).GetString(name).GetString(path);
        languages.push_back(std::make_unique<CLanguage>(static_cast<int>(number),
                                                        static_cast<int>(value), name, path));
    }
    TextMap defaults;
    TextMap texts;
    if (buffer.Failed() || !ReadTexts(buffer, defaults) || !ReadTexts(buffer, texts)) {
        return;
    }
    std::unique_lock lock(m_textsMutex);
    m_selected = static_cast<int>(selected);
    m_languages = std::move(languages);
    m_defaultTexts = std::move(defaults);
    m_languageTexts = std::move(texts);
}

void CLanguages::LoadLanguages(const LanguagePair* table, size_t count,
                               const std::string& programFolder) {
    m_languages.clear();
    // English goes in first, so a language file that also claims number 9 is passed over below.
    AddLanguage(kEnglish, 0, "English", "");
    {
        std::unique_lock lock(m_textsMutex);
        for (size_t i = 0; i < count; ++i) {
            // Adds to the default texts or overwrites them; keys that the table doesn't name stay.
            m_defaultTexts[table[i].key] = table[i].text;
        }
    }

    // Sorted, so that which of two files with one number wins doesn't depend on the file system.
    const std::string folder = JoinPath(programFolder, "Languages");
    std::vector<std::string> names;
    FindFileData data;
    for (auto search = FindFirstFileIn(data, folder, "*.lang"); search != nullptr;
         FindNextFileOrClose(data, search)) {
        if (!data.isFolder) {
            names.push_back(data.name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder;
        path.append("/").append(name);
        LanguageFile file;
        const char* problem = "";
        const ReadResult result = ReadLanguageFile(path, false, file, problem);
        if (result == ReadResult::kDamaged) {
            DebugPrint("Language file %s refused: %s\r\n", path.c_str(), problem);
        }
        // The first file with a number wins: if "a.lang" and "b.lang" both hold 7, "b.lang" is
        // skipped.
        if (result != ReadResult::kRead || FindLanguage(file.number) != nullptr) {
            continue;
        }
        AddLanguage(file.number, file.value, file.name, path);
    }
}

void CLanguages::AddLanguage(int number, int value, const std::string& name,
                             const std::string& filePath) {
    // Duplicates aren't checked here. FindLanguage returns the first match, so a second entry with
    // the same number would be listed but never selected.
    m_languages.push_back(std::make_unique<CLanguage>(number, value, name, filePath));
}

const CLanguage* CLanguages::FindLanguage(int number) const {
    for (const auto& language : m_languages) {
        if (language->GetNumber() == number) {
            return language.get();
        }
    }
    return nullptr;
}

bool CLanguages::SelectLanguage(int number) {
    if (number == GetSelectedLanguage()) {
        return false;
    }
    const CLanguage* language = FindLanguage(number);
    if (language == nullptr) {
        return false;
    }
    LanguageFile file;
    // An entry without a file, such as the built-in English, leaves file.texts empty. Storing that
    // drops the previous translation, and lookups fall back to the default texts.
    if (!language->GetFilePath().empty()) {
        const char* problem = "cannot be read";
        const ReadResult result = ReadLanguageFile(language->GetFilePath(), true, file, problem);
        if (result != ReadResult::kRead) {
            DebugPrint("Language file %s refused: %s\r\n", language->GetFilePath().c_str(),
                       result == ReadResult::kEmpty ? "empty" : problem);
            return false;
        }
    }
    // The lock is taken only after the file has been read, so lookups don't wait for the disk.
    // Texts and number change under one lock, so no lookup sees the new texts half stored.
    std::unique_lock lock(m_textsMutex);
    m_languageTexts = std::move(file.texts);
    m_selected = number;
    return true;
}

int CLanguages::GetSelectedLanguage() const {
    std::shared_lock lock(m_textsMutex);
    return m_selected;
}

std::string CLanguages::GetText(const std::string& key) const {
    return FormatTextV(key, {});
}

std::string CLanguages::GetTextArg(const std::string& key, const std::string& argument) const {
    const CFormatArg args[] = {CFormatArg(argument)};
    return FormatTextV(key, args);
}

std::string CLanguages::FormatTextV(const std::string& key,
                                    std::span<const CFormatArg> args) const {
    std::string text;
    {
        // The iterators hold only while the lock does, because SelectLanguage may replace the map.
        // The chosen text is therefore copied, and formatting runs after the lock is released.
        std::shared_lock lock(m_textsMutex);
        const auto english = m_defaultTexts.find(key);
        const auto translated = m_languageTexts.find(key);
        bool taken = false;
        if (translated != m_languageTexts.end() && !translated->second.empty() &&
            translated->second.size() <= kMaxLookupText) {
            // A translation must take the arguments that the English text takes.
            const std::string conversions = GetFormatConversions(translated->second);
            // With no English text to compare with, the translation is measured against the
            // caller's own arguments. If it doesn't fit, the lookup returns the bare key.
            taken = english != m_defaultTexts.end()
                        ? conversions == GetFormatConversions(english->second)
                        : ArgumentsFit(conversions, args);
            if (taken) {
                text = translated->second;
            }
        }
        if (!taken) {
            if (english == m_defaultTexts.end()) {
                return key;
            }
            if (english->second.size() <= kMaxLookupText) {
                text = english->second;
            }
        }
    }
    std::string result = SafeFormat(text, args);
    CutToUnits(result, kMaxResultUnits);
    return result;
}

void CLanguages::AliasKey(const std::string& key, const std::string& sourceKey) {
    std::unique_lock lock(m_textsMutex);
    std::string& target = m_defaultTexts[key];
    // The reference stays valid although this lookup may insert an entry, since std::map never
    // moves its nodes. The alias is a copy of the default text: later changes to the source don't
    // reach it, and translations aren't aliased.
    target = m_defaultTexts[sourceKey];
}

int CLanguages::WriteLanguageFile(const std::string& path, int value, int number,
                                  const std::string& name, const TextMap& texts) {
    if (name.size() > kMaxFileText) {
        return EINVAL;
    }
    int32_t count = 0;
    for (const auto& [key, text] : texts) {
        if (key.size() > kMaxFileText || text.size() > kMaxFileText) {
            return EINVAL;
        }
        // Counts just the pairs that the second loop writes; a higher count would make
        // ReadLanguageFile look for pairs past the end and refuse the file.
        count += text.empty() ? 0 : 1;
    }
    CVxBuffer buffer(4096);
    buffer.PutInt32(value).PutInt32(number).PutString(name).PutInt32(count);
    for (const auto& [key, text] : texts) {
        if (!text.empty()) {
            buffer.PutString(key).PutString(text);
        }
    }
    if (buffer.Failed()) {
        return ENOMEM;
    }
    return ReplaceFileContent(path, buffer.GetData(), buffer.GetLength());
}

CLanguages* CLanguages::Current() {
    return g_current.load(std::memory_order_acquire);
}

std::string CLanguages::CurrentText(const std::string& key) {
    // The pointer is loaded once, so the null test and the call use the same table.
    const CLanguages* languages = Current();
    return languages != nullptr ? languages->GetText(key) : key;
}

void CLanguages::SetCurrent(CLanguages* languages) {
    // Release here pairs with acquire in Current: a thread that sees the pointer also sees
    // everything stored in the table before it was installed.
    g_current.store(languages, std::memory_order_release);
}
