#pragma once

#include <string>

class QWidget;

// Writes what a window shows as "<suite>-<window>.png" into the screenshots folder of the test
// artefacts ($TRAMOX_TEST_ARTIFACTS/screenshots, else the build's test-artifacts/screenshots), for
// a person to look at. Returns the file's path, or empty when it could not be written.
class Screenshot {
public:
    static std::string Write(QWidget& window, const std::string& suite, const std::string& name);
    // True when the picture file exists and has pixels of more than one colour.
    static bool IsNotBlank(const std::string& path);
    static std::string Folder();
};
