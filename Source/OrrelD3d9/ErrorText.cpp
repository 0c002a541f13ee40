/*
 * Turns an HRESULT into log text: non-negative codes read as success, and failures carry the Cg
 * runtime's description, or none when that description is null.
 */
#include "OrrelD3d9/ErrorText.h"

#include "Cg/cgD3D9.h"

namespace Vl::OrrelD3d9 {

std::string GetErrorText(HRESULT result)
{
    if (result >= 0) {
        return "Success!";
    }
    const char* const text = cgD3D9TranslateHRESULT(result);
    return std::string("DirectX/CG error: ") + (text ? text : "");
}

} // namespace Vl::OrrelD3d9
