#pragma once
// The device's program back-end switch: programs named for the Cg runtime go to the Cg compiler,
// every other back end is refused with a line in the caller's error list.

#include "Orrel/Rendering/IProgram.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <boost/intrusive_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

namespace Vl::OrrelD3d9 {

class CgCompiler;

class Compiler {
public:
    // Creates the Cg compiler for device; throws as CgCompiler does when the device has no
    // vertex profile.
    explicit Compiler(Win32::ComPtr<IDirect3DDevice9> device);
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // A backend that contains "CG" and is not "CGFX" goes to the Cg compiler (which answers null
    // for kinds other than "CGVERTEX" and "CGFRAGMENT"); any other backend appends
    // "Shader compilation backend: <backend> not supported." to errors. Null when nothing was
    // compiled.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    Compile(const std::string& source, const std::string& backend, std::vector<std::string>& errors);

    IDirect3DDevice9* GetDevice() const { return mDevice.Get(); }

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    std::shared_ptr<CgCompiler> mCg;
};

} // namespace Vl::OrrelD3d9
