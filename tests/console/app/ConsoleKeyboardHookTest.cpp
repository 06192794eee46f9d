// Key presses of the console's windows reach the kernel's hot-key service through the
// application-wide key filter, once each, and a subscribed key is sent to its module.
#include "console/app/ConsoleKeyboardHook.h"

#include "core/kernel/KernelHooks.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint16_t kPageModule = 56;
constexpr uint32_t kF4 = 0x73;
constexpr uint32_t kF5 = 0x74;

// A window's one control that counts the keys it is given.
class KeyTarget : public QWidget {
public:
    using QWidget::QWidget;
    int pressed = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++pressed;
        event->accept();
    }
};

class ConsoleKeyboardHookTest : public ::testing::Test {
protected:
    ConsoleKeyboardHookTest() {
        m_hooks.SetKeyboardHook(&m_hook);
        m_target = new KeyTarget(&m_window);
        m_target->setFocusPolicy(Qt::StrongFocus);
        m_window.resize(200, 100);
        m_window.show();
        m_target->setFocus();
    }

    void Subscribe(uint32_t code) {
        CMessage message(CKernelHooks::kSubscribe, 0, 0, 0);
        message.SetSource(kPageModule, 1, 2);
        message.PutInt32(1).PutUInt32(code);
        message.Rewind();
        m_hooks.HandleSubscription(message);
    }

    // A key as the system hands it to the window.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers);
            event.setTimestamp(++m_timestamp);
            QCoreApplication::sendEvent(m_window.windowHandle(), &event);
        }
    }

    // The hot keys sent to the page's module.
    std::vector<uint32_t> Sent() {
        std::vector<uint32_t> codes;
        while (std::unique_ptr<CMessage> message = m_kernel.GetMessage(false)) {
            EXPECT_EQ(message->GetId(), CKernelHooks::kHotKey);
            EXPECT_EQ(message->GetDestinationModule(), kPageModule);
            int64_t time = 0;
            uint32_t code = 0;
            message->Rewind();
            message->GetInt64(time).GetUInt32(code);
            codes.push_back(code);
        }
        return codes;
    }

    QApplication& m_application = OffscreenApplication::Get();
    CKernelTestEnvironment m_env;
    CZelMessageQueue m_kernel;
    CKernelHooks m_hooks{&m_kernel};
    ConsoleKeyboardHook m_hook;
    QWidget m_window;
    KeyTarget* m_target = nullptr;
    ulong m_timestamp = 0;
};

TEST_F(ConsoleKeyboardHookTest, SubscribedKeysOfTheWindowsReachTheirModuleOnce) {
    ASSERT_NE(m_window.windowHandle(), nullptr);
    ASSERT_TRUE(m_hooks.Install());
    Subscribe(kF5);
    Subscribe(kF4 + CKernelHooks::kCtrl);

    Press(Qt::Key_F5);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{kF5});
    // The control still gets its key.
    EXPECT_EQ(m_target->pressed, 1);

    // Ctrl+F4 goes to its module and is kept from the window, which it would close.
    m_env.Clock().Advance(CKernelHooks::kRepeatIntervalUs);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Sent(), std::vector<uint32_t>{kF4 + CKernelHooks::kCtrl});
    EXPECT_EQ(m_target->pressed, 1);

    // A key nobody subscribed to, and any key once the hook is removed, send nothing.
    Press(Qt::Key_F6);
    m_hooks.Remove();
    m_env.Clock().Advance(CKernelHooks::kRepeatIntervalUs);
    Press(Qt::Key_F5);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_target->pressed, 3);
}

TEST(ConsoleKeyboardHookKeys, KeysTakeTheirVirtualKeyCodes) {
    const struct {
        int key;
        uint32_t code;
    } cases[] = {{Qt::Key_F1, 0x70}, {Qt::Key_F12, 0x7B}, {Qt::Key_A, 0x41}, {Qt::Key_7, 0x37},
                 {Qt::Key_Escape, 0x1B}, {Qt::Key_Return, 0x0D}, {Qt::Key_Delete, 0x2E},
                 {Qt::Key_Shift, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleKeyboardHook::VirtualKey(c.key), c.code) << c.key;
    }
}

}  // namespace
