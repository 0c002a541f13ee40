#pragma once
// Basic types of the physics kit: reals, vectors and the 4 x 4 pose of 16 floats (row r and
// column c at element 4r + c, translation in elements 12 to 14).

#include <cstddef>

#define KARMA_API __attribute__((visibility("default")))

using MeReal = float;
using MeBool = int;
using MeVector3 = MeReal[3];
using MeMatrix4 = MeReal[16];
using MeMatrix4Ptr = MeReal*;

// Aligned memory of the kit (poses handed to fixed models live in it).
KARMA_API void* MeMemoryCreateAligned(std::size_t size, std::size_t alignment);
KARMA_API void MeMemoryDestroyAligned(void* block);
