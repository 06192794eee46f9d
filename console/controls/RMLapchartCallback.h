#pragma once

class CRMLapViewRow;

// What the lap chart's owner hears of the operator's clicks on tiles. Both do nothing unless
// overridden. User interface thread.
class CRMLapchartCallback {
public:
    virtual ~CRMLapchartCallback() = default;
    virtual void OnTileClick(const CRMLapViewRow* /*row*/) {}
    virtual void OnTileRightClick(const CRMLapViewRow* /*row*/) {}
};
