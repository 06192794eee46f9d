#pragma once

#include <functional>

// The user interface thread, as the engines that work off it see it.
class ZUiThread {
public:
    // Runs a call later on the user interface thread, through its event loop; any thread may
    // hand it calls. Every online engine the console makes gets this executor.
    static std::function<void(std::function<void()>)> Executor();
};
