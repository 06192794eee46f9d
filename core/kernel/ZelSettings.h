#pragma once

#include <memory>
#include <string>

class CXmlDocument;

// One settings file in memory: an XML document with a root element whose child elements are
// the settings. A key addresses an element below the root; a "/" in the key separates levels, so
// "KTX/Decoders/Count" is the element Count inside Decoders inside KTX. Values are texts (UTF-8).
//
// The file is written only by Save and only after something was set. It is replaced whole (a
// temporary file renamed over it), and a file that could not be loaded is set aside before the
// first save instead of being overwritten, so that a damaged file can still be looked at.
//
// Not thread-safe: a tree belongs to its owner's thread (a module container, the kernel).
class CZelSettings {
public:
    static constexpr size_t kMaxPathLength = 511;

    // rootName: "settings" for the files of the modules, "Kernel" for the kernel's own file.
    explicit CZelSettings(std::string rootName = "settings");
    virtual ~CZelSettings();
    CZelSettings(const CZelSettings&) = delete;
    CZelSettings& operator=(const CZelSettings&) = delete;

    // Loads the file. A missing, unreadable or malformed file, or one whose root element has
    // another name, leaves a new tree of the declaration and the root element; only a failure to
    // build that tree returns false. Nothing counts as modified afterwards.
    bool Load(const std::string& path);
    // Writes the tree to the file when something was set since the last load or save. False
    // when nothing was set or the file could not be written (the tree then stays modified, so a
    // later save tries again). A file that failed to load is renamed first (see GetSetAsidePath).
    bool Save(const std::string& path);
    // From now on the file is saved readable by its owner only: it holds a password.
    void KeepOwnerOnly() { m_ownerOnly = true; }

    // The element's text into target and true; the default and false when the key has no
    // element (or the key is too long or has a level that is no element name).
    bool GetString(const std::string& key, std::string& target, const std::string& defaultValue);
    // Sets the element's text, making the elements of the key's levels that are missing. False,
    // and nothing changed, when the key is too long or has a level (empty ones too) that is no
    // element name, or when the value holds a zero byte.
    bool SetString(const std::string& key, const std::string& value);

    bool IsModified() const { return m_modified; }
    // Why the last load found a file that it could not use; empty when the file loaded or was
    // absent.
    const std::string& GetLoadFailure() const { return m_loadFailure; }
    // Where the last save moved the file that had failed to load; empty when it moved none.
    const std::string& GetSetAsidePath() const { return m_setAsidePath; }

private:
    bool BuildNewDocument();
    // Replaces a declaration of another encoding than UTF-8, so that the next save writes UTF-8.
    void DeclareUtf8();
    // The absolute element path of a key; false when it would be longer than kMaxPathLength or
    // a level is no element name.
    bool KeyPath(const std::string& key, std::string& path) const;
    // Makes every missing element of the path and leaves the cursor on the last one.
    bool MakePath(const std::string& path);
    // Renames the file that failed to load to a free name beside it.
    bool SetAsideUnloadable();

    std::unique_ptr<CXmlDocument> m_document;
    bool m_modified = false;
    bool m_ownerOnly = false;
    std::string m_rootName;
    std::string m_loadFailure;
    // The file that failed to load; it is renamed before the tree is saved over it.
    std::string m_unloadablePath;
    std::string m_setAsidePath;
};
