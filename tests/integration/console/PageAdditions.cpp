/*
 * An event filter on the application object sees child-added events before their receivers do, and
 * the child's run-time type picks the counter.
 */
#include "tests/integration/console/PageAdditions.h"

#include "console/app/RegistrationPage.h"
#include "console/app/ResultPage.h"

#include <QCoreApplication>
#include <QChildEvent>

PageAdditions::PageAdditions() {
    QCoreApplication::instance()->installEventFilter(this);
}

PageAdditions::~PageAdditions() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PageAdditions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // A child given its parent during construction is announced before its derived type
        // exists, so this cast misses it.
        if (dynamic_cast<CRegistrationPage*>(child) != nullptr) {
            ++m_registration;
        } else if (dynamic_cast<CResultPage*>(child) != nullptr) {
            ++m_result;
        }
    }
    return QObject::eventFilter(watched, event);
}
