#pragma once

// A page of the track configuration windows that shows the configurations of a
// CTrackConfigurationItem: told when they have all arrived and been sorted, or changed.
class CTrackConfigurationCallback {
public:
    virtual ~CTrackConfigurationCallback() = default;
    virtual void OnConfigurationsChanged() = 0;
};
