#pragma once

class CKernelHooks;

// The source of the user-interface thread's key presses. A console's user-interface layer
// implements it and calls CKernelHooks::ProcessKey for every key event it sees; processes without
// a user interface have none.
class CKeyboardHook {
public:
    virtual ~CKeyboardHook() = default;
    // Starts delivering key events to the service; false when that isn't possible.
    virtual bool Install(CKernelHooks& service) = 0;
    virtual void Remove() = 0;
};
