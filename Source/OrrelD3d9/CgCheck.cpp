/*
 * Turns the Cg runtime's pending failure state into log reports after each call. It checks the
 * Direct3D 9 layer's result and the core runtime's error separately, so both can be reported.
 */
#include "OrrelD3d9/CgCheck.h"

#include "OrrelD3d9/ErrorText.h"
#include "OrrelD3d9/Report.h"

#include "Cg/cg.h"
#include "Cg/cgD3D9.h"

#include <string>

namespace Vl::OrrelD3d9 {

void CheckCg(const char* function, int line)
{
    const HRESULT result = cgD3D9GetLastError();
    const CGerror error = cgGetError();
    if (FAILED(result)) {
        Report(2, function, CgSource, line, GetErrorText(result));
    }
    if (error != CG_NO_ERROR) {
        Report(2, function, CgSource, line,
               std::string("CG Error: ") + cgD3D9TranslateCGerror(error));
    }
}

} // namespace Vl::OrrelD3d9
