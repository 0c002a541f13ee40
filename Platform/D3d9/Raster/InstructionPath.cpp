/*
 * Chooses which compiled copy of the wide loops runs. Widest probes the processor once,
 * FromEnvironment narrows that to the environment variable's choice, and Current caches the result
 * in an atomic that Use may overwrite. The order Portable < Avx2 < Avx512 lets a comparison or
 * std::min narrow a path.
 */
#include "D3d9/Raster/InstructionPath.h"

#include "Core/Debug/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>

namespace D3d9::Raster {
namespace {

using Path = InstructionPath::Path;

// Indexed by Path, so Name and Parse rely on this order matching the enum.
constexpr const char* Names[] = {"portable", "avx2", "avx512"};
static_assert(std::size(Names) == std::size_t(Path::Avx512) + 1, "a name for every path");

// The environment's choice, narrowed to what the processor runs; logged when it is not taken.
Path FromEnvironment()
{
    const Path widest = InstructionPath::Widest();
    const char* value = std::getenv(InstructionPath::Variable);
    if (value == nullptr || *value == '\0')
        return widest;
    Path wanted;
    if (!InstructionPath::Parse(value, wanted)) {
        VL_LOG(2, std::string("D3d9: ") + InstructionPath::Variable + " '" + value +
                      "' names no path (\"portable\", \"avx2\" or \"avx512\"); the " +
                      InstructionPath::Name(widest) + " path is used");
        return widest;
    }
    // A later enumerator needs more instructions, so a larger value than widest asks for what the
    // processor lacks.
    if (wanted > widest) {
        VL_LOG(2, std::string("D3d9: ") + InstructionPath::Variable + " asks for the " + value +
                      " path, which this processor does not run; the " +
                      InstructionPath::Name(widest) + " path is used");
        return widest;
    }
    return wanted;
}

// -1 until the first question or Use.
std::atomic<int> sCurrent{-1};

} // namespace

InstructionPath::Path InstructionPath::Widest()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    // The AVX-512 copies are compiled for x86-64-v4 (AVX-512 F, BW, CD, DQ and VL on top of
    // AVX2, FMA and BMI), the AVX2 ones for AVX2 alone.
    static const Path widest = __builtin_cpu_supports("x86-64-v4") ? Path::Avx512
                               : __builtin_cpu_supports("avx2")    ? Path::Avx2
                                                                   : Path::Portable;
    return widest;
#else
    return Path::Portable;
#endif
}

InstructionPath::Path InstructionPath::Current()
{
    const int current = sCurrent.load(std::memory_order_relaxed);
    if (current >= 0)
        return Path(current);
    // The function-local static reads the environment and logs at most once. The compare-exchange
    // stores it only while sCurrent is still -1, so a Use that got in first keeps its value. If
    // Use ran before any Current, the environment is never read.
    static const Path chosen = FromEnvironment();
    int expected = -1;
    sCurrent.compare_exchange_strong(expected, int(chosen), std::memory_order_relaxed);
    return Path(sCurrent.load(std::memory_order_relaxed));
}

InstructionPath::Path InstructionPath::Use(Path path)
{
    // Asking for Avx512 on a processor whose widest is Avx2 gives Avx2.
    const Path used = std::min(path, Widest());
    sCurrent.store(int(used), std::memory_order_relaxed);
    return used;
}

const char* InstructionPath::Name(Path path) { return Names[std::size_t(path)]; }

bool InstructionPath::Parse(const std::string& name, Path& path)
{
    std::string lower(name);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (std::size_t i = 0; i < std::size(Names); ++i)
        if (lower == Names[i]) {
            path = Path(i);
            return true;
        }
    return false;
}

} // namespace D3d9::Raster
