// Feeds arbitrary text to the Cg compiler as a vertex and as a fragment program. A compile error
// is the expected answer to bad text; a crash or sanitizer report is a finding.

#include "Cg/cg.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CGcontext context = cgCreateContext();
    for (CGprofile profile : {CG_PROFILE_VS_2_0, CG_PROFILE_PS_2_0}) {
        CGprogram program = cgCreateProgram(context, CG_SOURCE, text.c_str(), profile, nullptr,
                                            nullptr);
        if (program != nullptr) {
            cgDestroyProgram(program);
        }
        cgGetError();
    }
    cgDestroyContext(context);
    return 0;
}
