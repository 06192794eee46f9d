/*
 * Feeds key events of the application to the kernel's hot key service. The filter is installed for
 * the object's whole life, while Install and Remove just switch the service pointer that
 * eventFilter reads. That pointer is atomic because the switch and the filter may run on different
 * threads.
 */
#include "console/app/ConsoleKeyboardHook.h"

#include "core/kernel/KernelHooks.h"

#include <QCoreApplication>
#include <QKeyEvent>

ConsoleKeyboardHook::ConsoleKeyboardHook() {
    // The application object must already exist.
    QCoreApplication::instance()->installEventFilter(this);
}

ConsoleKeyboardHook::~ConsoleKeyboardHook() {
    // The application may be gone by now; then there is nothing to remove the filter from.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool ConsoleKeyboardHook::Install(CKernelHooks& service) {
    m_service.store(&service);
    return true;
}

void ConsoleKeyboardHook::Remove() {
    m_service.store(nullptr);
}

uint32_t ConsoleKeyboardHook::VirtualKey(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // Qt numbers the function keys in sequence, so F5 gives 0x70 + 4 = 0x74.
        return 0x70 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        // Qt's codes for these keys are the ASCII values, such as 0x41 for A, and need no
        // conversion.
        return static_cast<uint32_t>(qtKey);
    }
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        default:
            return 0;
    }
}

bool ConsoleKeyboardHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key event reaches its window first and then travels through the widgets, passing this
    // filter at each: it is taken at the window only.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) {
        return false;
    }
    // Loaded once, so the null check and the call use the same pointer even if Remove runs in
    // between.
    CKernelHooks* service = m_service.load();
    const auto* key = static_cast<const QKeyEvent*>(event);
    const uint32_t virtualKey = VirtualKey(key->key());
    if (service == nullptr || virtualKey == 0) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // True makes Qt stop the event here, so a key the service takes does not reach the focused
    // widget.
    return service->ProcessKey(virtualKey, modifiers.testFlag(Qt::ControlModifier),
                               modifiers.testFlag(Qt::AltModifier), type == QEvent::KeyRelease);
}
