#pragma once

#include <string>

// A new, empty file in the user's temporary folder that goes when its owner does. Its name starts
// with the prefix and ends with the suffix; the file is created at once (only the caller may use
// it) so that no other process can take the name in between. Moves, never copies: one owner
// removes the file.
class CTempFile {
public:
    CTempFile() = default;
    // Makes the file; IsValid() is false when none can be made.
    CTempFile(const std::string& prefix, const std::string& suffix);
    ~CTempFile();
    CTempFile(CTempFile&& other) noexcept;
    CTempFile& operator=(CTempFile&& other) noexcept;
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    // The file's path; empty when no file was made.
    const std::string& GetPath() const { return m_path; }

private:
    void Remove();

    std::string m_path;
};
