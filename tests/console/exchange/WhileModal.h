#pragma once

#include "console/ui/ZelDialog.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs the step inside the next modal loop, on the wizard shown, as the operator would act on it.
template <typename Wizard>
void WhileModal(std::function<void(Wizard&)> step) {
    QTimer::singleShot(0, [step] {
        auto* wizard = dynamic_cast<Wizard*>(CZelDialog::ModalStack().back());
        ASSERT_NE(wizard, nullptr);
        step(*wizard);
    });
}
