/*
 * Runs one process-wide linear congruential generator whose state starts at seed 1. A source
 * installed by a test takes precedence over it, and that source's answers are clamped to
 * 0..RandomMax.
 */
#include "Core/Time/Random.h"

#include <algorithm>
#include <cstdint>

namespace Vl::Core::Time {

namespace {

struct Generator {
    std::uint32_t state = 1;
    std::function<int()> source;
};

Generator& GetGenerator()
{
    static Generator generator;
    return generator;
}

} // namespace

void SeedRandom(unsigned int seed)
{
    GetGenerator().state = seed;
}

int Random()
{
    Generator& generator = GetGenerator();
    if (generator.source) {
        return std::clamp(generator.source(), 0, RandomMax);
    }
    // The linear congruential generator of the C standard's example rand().
    generator.state = generator.state * 1103515245u + 12345u;
    // Unsigned arithmetic wraps modulo 2^32, and bits 16..30 of the new state give the result.
    // From the initial state 1, the state becomes 1103527590, and 1103527590 / 65536 = 16838, so
    // the first value is 16838.
    return int((generator.state / 65536u) % 32768u);
}

void SetRandomSource(std::function<int()> source)
{
    GetGenerator().source = std::move(source);
}

} // namespace Vl::Core::Time
