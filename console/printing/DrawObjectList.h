#pragma once

#include <list>
#include <memory>

class CDrawObject;

// Drawing objects in drawing order: the first is the top-most, drawn last.
using CDrawObjectList = std::list<std::unique_ptr<CDrawObject>>;
