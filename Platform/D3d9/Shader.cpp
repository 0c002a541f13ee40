#include "D3d9/Shader.h"

namespace D3d9 {
namespace {

constexpr DWORD EndToken = 0x0000FFFF;
// A limit on how far a stream without end token is read.
constexpr std::size_t MaxTokens = 1 << 16;

} // namespace

std::vector<DWORD> CheckShaderTokens(const DWORD* function, DWORD kind, DWORD maxVersion)
{
    if (!function || (function[0] >> 16) != kind || (function[0] & 0xFFFF) > (maxVersion & 0xFFFF))
        return {};
    for (std::size_t i = 1; i < MaxTokens; ++i)
        if (function[i] == EndToken)
            return {function, function + i + 1};
    return {};
}

} // namespace D3d9
