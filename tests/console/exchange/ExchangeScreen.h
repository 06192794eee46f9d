#pragma once

#include "console/exchange/ExchangeDialogs.h"
#include "console/ui/ZelStyleTable.h"
#include "tests/console/exchange/WhileModal.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

// The exchange folder's windows on screen (offscreen), in the default styles, with the folder's
// dialogs registered as the console registers them. A test fixture holds one while it lives;
// WhileModal (included here) acts on the dialogs it shows.
class ExchangeScreen {
public:
    ExchangeScreen() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        RegisterExchangeDialogs();
    }
    ~ExchangeScreen() { CZelStyleTable::SetCurrent(nullptr); }
    ExchangeScreen(const ExchangeScreen&) = delete;
    ExchangeScreen& operator=(const ExchangeScreen&) = delete;

    // The window's screenshot in the "exchange" suite; its path.
    static std::string Shot(QWidget& window, const std::string& name) {
        const std::string path = Screenshot::Write(window, "exchange", name);
        EXPECT_TRUE(Screenshot::IsNotBlank(path)) << name;
        return path;
    }

private:
    CZelStyleTable m_styles;
};
