#pragma once

namespace Championship {

// The owner of a points scheme list (a points dialog): told when the list has its schemes, and
// when a save or a delete the file server answered has changed them.
class CPointsCallback {
public:
    virtual ~CPointsCallback() = default;

    virtual void OnPointsSchemesLoaded() {}
    virtual void OnPointsSchemesChanged() {}
};

}  // namespace Championship
