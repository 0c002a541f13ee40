#pragma once
// Which copies of the device's wide loops run. The rasteriser, the pixel writer, the mixing of
// the pixel program's inputs, texture filtering and the Cg program executor each have copies
// for AVX-512, for AVX2 and a portable one (plain x86-64, or whatever the compiler targets
// elsewhere); every copy gives the same bits. The widest copies the processor runs are used,
// unless the environment variable VL_DEVICE_PATH names narrower ones: "portable", "avx2" or
// "avx512" (letter case does not matter), read once, when the first draw asks. A path the
// processor cannot run falls back to the widest it can, and an unknown name is ignored; both are
// logged once.

#include <string>

namespace D3d9::Raster {

class InstructionPath {
public:
    enum class Path { Portable, Avx2, Avx512 };

    static constexpr const char* Variable = "VL_DEVICE_PATH";

    // The copies in use: the environment's choice within what the processor runs.
    static Path Current();
    // The widest copies this processor runs (Portable where only the portable copies are built).
    static Path Widest();
    // Uses the given copies from now on (narrowed to Widest()) and answers the ones in use. For
    // tests and benches that compare the paths in one process; not while a draw runs.
    static Path Use(Path path);
    // "portable", "avx2", "avx512".
    static const char* Name(Path path);
    // The path of a name in any letter case; false for another name.
    static bool Parse(const std::string& name, Path& path);
};

} // namespace D3d9::Raster
