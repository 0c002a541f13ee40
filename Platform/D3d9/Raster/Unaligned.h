#pragma once
// Reads and writes of values at any byte address of a surface, texture or vertex stream, which
// need not be aligned for the value's type.

#include "Win32/windows.h"

#include <cstring>

namespace D3d9::Raster {

template <class T>
T Load(const BYTE* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void Store(BYTE* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

} // namespace D3d9::Raster
