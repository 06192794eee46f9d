#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

#include "core/foundation/FormatArg.h"
#include "core/foundation/Language.h"
#include "core/foundation/VxObject.h"

// One row of the built-in English table.
struct LanguagePair {
    const char* key;
    const char* text;
};

// The texts that the programs show to a user, by language key. A lookup takes the text of the
// selected language, else the built-in English text, else the key itself, and formats it with
// the caller's arguments through SafeFormat: a translation whose conversions differ from the
// English text's is not used. Languages beyond English come from the "*.lang" files of the
// "Languages" folder beside the program.
//
// Threads: LoadLanguages, AddLanguage, AliasKey and Serialize run at start-up, before other
// threads look texts up. Lookups may run on any thread, also while SelectLanguage (on the
// kernel thread) replaces the selected language's texts.
class CLanguages : public CVxObject {
public:
    static constexpr int kEnglish = 9;
    // The longest text (name, key or text) that a language file may hold.
    static constexpr size_t kMaxFileText = 1023;

    using TextMap = std::map<std::string, std::string>;

    CLanguages();
    ~CLanguages() override;

    // The translation table has no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Reading takes the whole table or, when the buffer fails, leaves the table as it was.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // Lists English and every readable language file of the program folder, and takes the table
    // as the default texts.
    void LoadLanguages(const LanguagePair* table, size_t count, const std::string& programFolder);
    void AddLanguage(int number, int value, const std::string& name, const std::string& filePath);
    // Loads the language's texts. False, with the selection unchanged, when the number is already
    // selected, isn't listed, or its file can't be read or is damaged.
    bool SelectLanguage(int number);
    int GetSelectedLanguage() const;
    const std::vector<std::unique_ptr<CLanguage>>& GetLanguageList() const { return m_languages; }

    std::string GetText(const std::string& key) const;
    template <typename... Args>
    std::string FormatText(const std::string& key, const Args&... args) const {
        const CFormatArg list[] = {CFormatArg(args)..., CFormatArg("")};
        return FormatTextV(key, std::span<const CFormatArg>(list, sizeof...(Args)));
    }
    std::string GetTextArg(const std::string& key, const std::string& argument) const;
    std::string FormatTextV(const std::string& key, std::span<const CFormatArg> args) const;

    // Gives the key the default text of the source key; a missing source gives both an empty text.
    void AliasKey(const std::string& key, const std::string& sourceKey);

    // Writes a language file, replacing any file of that name whole; pairs with an empty text are
    // left out. Returns 0 or the system's error (EINVAL for a text longer than kMaxFileText).
    static int WriteLanguageFile(const std::string& path, int value, int number,
                                 const std::string& name, const TextMap& texts);

    // The process's table (null before one is installed at start-up).
    static CLanguages* Current();
    static void SetCurrent(CLanguages* languages);
    // GetText of the process's table, or the key itself while no table is installed.
    static std::string CurrentText(const std::string& key);

private:
    const CLanguage* FindLanguage(int number) const;

    std::vector<std::unique_ptr<CLanguage>> m_languages;
    mutable std::shared_mutex m_textsMutex;
    TextMap m_languageTexts;    // guarded by m_textsMutex
    TextMap m_defaultTexts;     // guarded by m_textsMutex
    int m_selected = kEnglish;  // guarded by m_textsMutex
};
