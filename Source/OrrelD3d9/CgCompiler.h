#pragma once
// Compiles Cg vertex and fragment programs from source text for one Direct3D 9 device, with the
// newest vertex and pixel profiles the device offers.

#include "Orrel/Rendering/IProgram.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include "Cg/cg.h"

#include <boost/intrusive_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

namespace Vl::OrrelD3d9 {

class CgContext;

class CgCompiler {
public:
    // Binds Cg to the device, creates the context and picks the profiles, logging them. Throws
    // Vl::Core::Debug::Exception "Unable to create a vertex CG profile, something is really
    // wrong here." when the device offers no vertex profile; no pixel profile is only logged.
    explicit CgCompiler(Win32::ComPtr<IDirect3DDevice9> device);
    // The context lives on while programs compiled in it do.
    ~CgCompiler();
    CgCompiler(const CgCompiler&) = delete;
    CgCompiler& operator=(const CgCompiler&) = delete;

    // kind "CGVERTEX" or "CGFRAGMENT" (the latter only on pixel shader 1.1 and up); any other kind
    // and source that does not compile answer null (Cg's error goes to the log). errors is not
    // written.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    Compile(const std::string& source, const std::string& kind, std::vector<std::string>& errors);

    CGprofile GetVertexProfile() const { return mVertexProfile; }
    CGprofile GetPixelProfile() const { return mPixelProfile; }
    bool AllowsFragmentPrograms() const { return mFragmentAllowed; }

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    std::shared_ptr<CgContext> mContext;
    CGprofile mVertexProfile = CG_PROFILE_UNKNOWN;
    CGprofile mPixelProfile = CG_PROFILE_UNKNOWN;
    bool mFragmentAllowed = false;
};

} // namespace Vl::OrrelD3d9
