/*
 * Sends a program source to the Cg compiler made for this device when the back-end name is a Cg
 * one; any other back end gets an error line and a null result.
 */
#include "OrrelD3d9/Compiler.h"

#include "OrrelD3d9/CgCompiler.h"

#include <utility>

namespace Vl::OrrelD3d9 {

Compiler::Compiler(Win32::ComPtr<IDirect3DDevice9> device)
    : mDevice(std::move(device)), mCg(std::make_shared<CgCompiler>(mDevice))
{
}

Compiler::~Compiler() = default;

boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
Compiler::Compile(const std::string& source, const std::string& backend,
                  std::vector<std::string>& errors)
{
    // "CGVERTEX" passes this test, but "CGFX" is excluded although it contains "CG".
    if (backend.find("CG") != std::string::npos && backend != "CGFX") {
        return mCg->Compile(source, backend, errors);
    }
    errors.push_back("Shader compilation backend: " + backend + " not supported.");
    return nullptr;
}

} // namespace Vl::OrrelD3d9
