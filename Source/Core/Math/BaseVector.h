#pragma once
// Fixed-size vector base: named components (x, y, z, w as the size allows) with checked
// element access by index. Plain value: no virtual calls, no allocation.

#include "Core/Debug/Exception.h"

namespace Vl::Core::Math {

namespace Detail {

// Component storage of a vector of N elements; the named members are the storage, in order.
template <typename T, int N>
struct VectorStorage {
    T elements[N] = {};
};

template <typename T>
struct VectorStorage<T, 2> {
    T x = T();
    T y = T();
    static constexpr T VectorStorage::*Members[2] = {&VectorStorage::x, &VectorStorage::y};
};

template <typename T>
struct VectorStorage<T, 3> {
    T x = T();
    T y = T();
    T z = T();
    static constexpr T VectorStorage::*Members[3] = {&VectorStorage::x, &VectorStorage::y,
                                                      &VectorStorage::z};
};

template <typename T>
struct VectorStorage<T, 4> {
    T x = T();
    T y = T();
    T z = T();
    T w = T();
    static constexpr T VectorStorage::*Members[4] = {&VectorStorage::x, &VectorStorage::y,
                                                      &VectorStorage::z, &VectorStorage::w};
};

} // namespace Detail

template <typename T, int N>
class BaseVector : public Detail::VectorStorage<T, N> {
public:
    static constexpr int SIZE = N;

    // Element by index 0 .. SIZE-1; any other index throws "Assertion failed: ...".
    T& operator[](int index)
    {
        VL_ASSERT(index >= 0 && index < SIZE);
        return Element(index);
    }
    const T& operator[](int index) const
    {
        VL_ASSERT(index >= 0 && index < SIZE);
        return const_cast<BaseVector*>(this)->Element(index);
    }

private:
    using Storage = Detail::VectorStorage<T, N>;

    T& Element(int index)
    {
        if constexpr (N >= 2 && N <= 4) {
            return static_cast<Storage&>(*this).*(Storage::Members[index]);
        } else {
            return this->elements[index];
        }
    }
};

} // namespace Vl::Core::Math
