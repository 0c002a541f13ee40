#pragma once
// The process-wide pseudo-random generator, range 0..32767, seeded like the C runtime's. The
// sequence for a seed is the same on every platform; tests may replace the generator.

#include <functional>

namespace Vl::Core::Time {

constexpr int RandomMax = 32767;

// Restarts the sequence from the seed (the generator starts as if seeded with 1).
void SeedRandom(unsigned int seed);
// The next value, 0..RandomMax.
int Random();
// Replace the generator (tests); an empty function restores the seeded one. Values the source
// answers outside 0..RandomMax are clamped into it.
void SetRandomSource(std::function<int()> source);

} // namespace Vl::Core::Time
