#pragma once

class QApplication;

// The one QApplication of a test binary, made on first use on the offscreen platform (unless the
// environment names another) with DejaVu Sans as the general font, so that widget tests need no
// display and measure text alike everywhere. Test thread only.
class OffscreenApplication {
public:
    static QApplication& Get();
};
