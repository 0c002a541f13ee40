#pragma once
// Counts the program's heap allocations by replacing the global operator new, so a benchmark
// can report how many allocations its loop made. The replacement is a definition: include this
// header in exactly one source file of a bench program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace Vl::Bench {

// Allocations made through operator new since the program started.
inline std::atomic<long>& AllocationCount()
{
    static std::atomic<long> count{0};
    return count;
}

} // namespace Vl::Bench

// The replacements are not inlined: once inlined, GCC pairs malloc at one call site with
// operator delete at another and warns of a mismatch that the replacement rules out.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    Vl::Bench::AllocationCount().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
