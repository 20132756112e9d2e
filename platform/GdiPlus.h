// GDI+'s own header, for the files that call GDI+ directly. It needs min and max in its
// namespace, which NOMINMAX takes away as macros.
#pragma once
#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>
