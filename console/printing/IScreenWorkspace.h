#pragma once

#include <cstdint>

class CPageFormat;

// What a result screen reads of the workspace that holds it: the template's paper and how many
// screens the workspace holds (the page number is shown only with more than one). User
// interface thread.
class IScreenWorkspace {
public:
    virtual ~IScreenWorkspace() = default;

    virtual const CPageFormat& GetPageFormat() const = 0;
    virtual int32_t GetScreenCount() const = 0;
};
