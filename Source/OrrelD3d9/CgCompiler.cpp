/*
 * Sets up Cg compilation for one Direct3D 9 device. The constructor reads the device caps, creates
 * the shared context and picks the profiles; Compile then turns source text into a CgShader that
 * holds that same context. Profiles and the fragment permission are fixed at construction, and
 * every later compile only selects among them.
 */
#include "OrrelD3d9/CgCompiler.h"

#include "OrrelD3d9/CgCheck.h"
#include "OrrelD3d9/CgContext.h"
#include "OrrelD3d9/CgShader.h"
#include "OrrelD3d9/Report.h"

#include "Cg/cgD3D9.h"

#include <utility>

namespace Vl::OrrelD3d9 {
namespace {

constexpr DWORD PixelShader11 = 0xFFFF0101;

} // namespace

using Vl::Orrel::Rendering::IProgram;

CgCompiler::CgCompiler(Win32::ComPtr<IDirect3DDevice9> device) : mDevice(std::move(device))
{
    const char* const function = __PRETTY_FUNCTION__;
    // The caps start zeroed, so without a device the version test below fails and fragment
    // programs are refused.
    D3DCAPS9 caps{};
    if (mDevice) {
        Check(mDevice->GetDeviceCaps(&caps), function, CgSource, 422);
    }
    mFragmentAllowed = caps.PixelShaderVersion >= PixelShader11;

    // The context binds the layer to the device before the profile queries, which ask the layer
    // about its current device.
    mContext = std::make_shared<CgContext>(mDevice);
    mVertexProfile = cgD3D9GetLatestVertexProfile();
    CheckCg(function, 440);
    mPixelProfile = cgD3D9GetLatestPixelProfile();
    CheckCg(function, 443);

    Report(1, function, CgSource, 446, "CG Profiles selected: ");
    if (mPixelProfile != CG_PROFILE_UNKNOWN) {
        Report(1, function, CgSource, 449,
               std::string("Fragment Profile: ") + cgGetProfileString(mPixelProfile));
    } else {
        Report(2, function, CgSource, 451,
               "This computer has no programmable pixel pipeline, switching to fixed function.");
    }
    if (mVertexProfile == CG_PROFILE_UNKNOWN) {
        Fail(function, CgSource, 456,
             "Unable to create a vertex CG profile, something is really wrong here.");
    }
    Report(1, function, CgSource, 454,
           std::string("Vertex Profile: ") + cgGetProfileString(mVertexProfile));
}

CgCompiler::~CgCompiler() = default;

boost::intrusive_ptr<IProgram> CgCompiler::Compile(const std::string& source,
                                                   const std::string& kind,
                                                   std::vector<std::string>& /*errors*/)
{
    const char* const function = __PRETTY_FUNCTION__;
    CGprofile profile = CG_PROFILE_UNKNOWN;
    IProgram::Type type = IProgram::Type::Vertex;
    int line = 0;
    // A fragment request on a device without fragment permission falls to the next test, fails it
    // and returns null.
    if (kind == "CGFRAGMENT" && mFragmentAllowed) {
        profile = mPixelProfile;
        type = IProgram::Type::Fragment;
        line = 489;
    } else if (kind == "CGVERTEX") {
        profile = mVertexProfile;
        type = IProgram::Type::Vertex;
        line = 522;
    } else {
        return nullptr;
    }
    // The layer must serve this context's device before options are queried and the program is
    // compiled.
    mContext->MakeCurrent(function);
    const char* const options = cgD3D9GetOptimalOptions(profile);
    CheckCg(function, line);
    // Cg takes a null-terminated list of compiler arguments; only the profile's optimal options
    // are passed.
    const char* arguments[] = {options, nullptr};
    CGprogram program =
        cgCreateProgram(mContext->Get(), CG_SOURCE, source.c_str(), profile, nullptr, arguments);
    CheckCg(function, line);
    if (!program) {
        // The runtime's error says only that the compile failed; the listing says where.
        const std::string listing = cgGetLastListing(mContext->Get());
        if (!listing.empty()) {
            Report(2, function, CgSource, line, "OrrelD3d9: Cg listing: " + listing);
        }
        return nullptr;
    }
    return new CgShader(program, type, mContext);
}

} // namespace Vl::OrrelD3d9
