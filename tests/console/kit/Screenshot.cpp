/*
 * Saves a widget's picture as a PNG through a temporary file that is renamed into place, and
 * checks a saved picture for more than one colour. Write and its callers share the folder that
 * Folder derives from the environment.
 */
#include "tests/console/kit/Screenshot.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

std::string Screenshot::Folder() {
    const char* artifacts = std::getenv("TRAMOX_TEST_ARTIFACTS");
    // A variable that is set but empty counts as unset.
    const std::string root = artifacts && *artifacts ? artifacts : TRAMOX_TEST_ARTIFACTS_DEFAULT;
    return root + "/screenshots";
}

std::string Screenshot::Write(QWidget& window, const std::string& suite, const std::string& name) {
    std::error_code error;
    // The error is not examined here: without the folder the save below fails and the result is
    // empty.
    std::filesystem::create_directories(Folder(), error);
    const std::string path = Folder() + "/" + suite + "-" + name + ".png";
    // Copies of one test running at once write the same file: each writes its own and renames
    // it into place, so a reader never sees half a picture.
    const std::string part = path + "." + std::to_string(::getpid()) + ".part";
    if (!window.grab().save(QString::fromStdString(part), "PNG")) {
        std::filesystem::remove(part, error);
        return {};
    }
    std::filesystem::rename(part, path, error);
    if (error) {
        std::filesystem::remove(part, error);
        return {};
    }
    return path;
}

// Compares pixels with the top left one and stops at the first difference. A missing or
// undecodable file loads as a null image and gives false.
bool Screenshot::IsNotBlank(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}
