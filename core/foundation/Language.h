#pragma once

#include <string>

// One language that the translation table offers: its number (the primary language identifier,
// 9 for English), a second value kept from its language file, its name and the path of its file
// (empty for the built-in English).
class CLanguage {
public:
    CLanguage(int number, int value, std::string name, std::string filePath)
        : m_number(number),
          m_value(value),
          m_name(std::move(name)),
          m_filePath(std::move(filePath)) {}

    int GetNumber() const { return m_number; }
    int GetValue() const { return m_value; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetFilePath() const { return m_filePath; }

private:
    int m_number;
    int m_value;
    std::string m_name;
    std::string m_filePath;
};
