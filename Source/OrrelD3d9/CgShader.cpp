/*
 * Wraps one compiled Cg program as a rendering program. The constructor loads it into the Direct3D
 * 9 layer, reads the vertex inputs and exports the uniform parameters it can set; the setters and
 * Begin then push values and bind the program. Each entry point that touches the layer first calls
 * Ready, which makes the shared context current and reloads the program when some context has
 * switched the layer's device since the last load. Exported parameters are described twice: by
 * name in mParameters for callers, and by position in mHandles, which holds the Cg handle, type
 * and element count that setters check against.
 */
#include "OrrelD3d9/CgShader.h"

#include "OrrelD3d9/CgCheck.h"
#include "OrrelD3d9/CgContext.h"
#include "OrrelD3d9/Declarations.h"
#include "OrrelD3d9/ID3DTextureBase.h"
#include "OrrelD3d9/Report.h"

#include "Orrel/Rendering/ITexture.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"

#include "Cg/cgD3D9.h"

#include <boost/intrusive_ptr.hpp>
#include <algorithm>
#include <climits>
#include <utility>

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::MaxParameterMatrices;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::OrrelD3d9::CheckCg;
using Vl::OrrelD3d9::CgSource;

namespace {

// Both asserts guard the casts below: float4 arrays go to Cg as raw floats, and each matrix is
// read as a flat run of 16.
static_assert(sizeof(Vector4<float>) == 4 * sizeof(float), "float4 values are passed as they lie");
static_assert(sizeof(Matrix4x4<float>) == 16 * sizeof(float), "matrices are copied as 16 floats");

// Matrices go through here on their way to Cg: one area for every program, used only between the
// copy and the Cg call of one SetParameter, so setting values allocates nothing.
D3DMATRIX gStaging[MaxParameterMatrices];

// The exported kind of a Cg type, or -1 for a type that is not exported.
int ExportedType(CGtype type, bool arrayElement)
{
    // Example: a single float3 maps to Float4 and is exported; an array of float3 maps to -1 and
    // is skipped by Export.
    switch (type) {
    case CG_FLOAT: return ParameterType::Float;
    case CG_FLOAT4: return ParameterType::Float4;
    // A single float2 or float3 takes the first components of a four-component value (a colour
    // or a position is usually declared so); in an array the elements would not line up.
    case CG_FLOAT2:
    case CG_FLOAT3: return arrayElement ? -1 : int(ParameterType::Float4);
    case CG_FLOAT4x4: return ParameterType::Float4x4;
    case CG_SAMPLER1D:
    case CG_SAMPLER2D:
    case CG_SAMPLER3D:
    case CG_SAMPLERCUBE: return arrayElement ? -1 : int(ParameterType::Texture);
    default: return -1;
    }
}

// The lines the checks of SetUniforms report, for the single and the array form.
struct CheckLines {
    int single;
    int array;
};

// Sets the values of a float or float4 parameter. A single value goes as a whole only to a
// single parameter (the whole of an array would be read from the caller); an array takes count
// elements from its first.
void SetUniforms(const char* function, CGparameter parameter, bool single, int count,
                 const void* values, CheckLines lines)
{
    // Whether a value goes in single or array form follows the parameter's own element count, not
    // the caller's.
    if (single) {
        cgD3D9SetUniform(parameter, values);
        CheckCg(function, lines.single);
    } else {
        cgD3D9SetUniformArray(parameter, 0, DWORD(count), values);
        CheckCg(function, lines.array);
    }
}

// Direct3D 9 texture filter types.
constexpr DWORD FilterNone = 0;
constexpr DWORD FilterPoint = 1;
constexpr DWORD FilterLinear = 2;
constexpr DWORD FilterAnisotropic = 3;

} // namespace

CgShader::CgShader(CGprogram program, Type type,
                   std::shared_ptr<Vl::OrrelD3d9::CgContext> context)
    : mContext(std::move(context)), mProgram(program), mType(type)
{
    const char* const function = __PRETTY_FUNCTION__;
    // The layer must serve this context's device before the load. The device-change count read
    // afterwards already includes any change MakeCurrent made, so the next Ready sees no change.
    mContext->MakeCurrent(function);
    cgD3D9LoadProgram(mProgram, CG_TRUE, 0);
    CheckCg(function, 188);
    mLoadedAt = Vl::OrrelD3d9::CgContext::GetDeviceChanges();
    if (mType == Type::Vertex) {
        // One entry more than the layer fills, so the end marker always has a place.
        D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH + 1] = {};
        declaration[MAXD3DDECLLENGTH] = D3DDECL_END();
        // Inputs stay empty when the layer writes no declaration.
        const CGbool written = cgD3D9GetVertexDeclaration(mProgram, declaration);
        CheckCg(function, 197);
        if (written == CG_TRUE) {
            mInputs = Vl::OrrelD3d9::ConvertDeclaration(declaration);
        }
    }
    Export();
}

CgShader::~CgShader() = default;

void CgShader::Ready(const char* function)
{
    // Example: loaded at count 3, then another device took the layer (4) and MakeCurrent here took
    // it back (5). Since 5 differs from 3, the program is reloaded if the layer dropped it, and 5
    // is recorded.
    mContext->MakeCurrent(function);
    const unsigned changes = Vl::OrrelD3d9::CgContext::GetDeviceChanges();
    if (mLoadedAt == changes) {
        return;
    }
    // A program the layer rebuilt rather than dropped is still loaded and only gets the new count.
    if (cgD3D9IsProgramLoaded(mProgram) != CG_TRUE) {
        cgD3D9LoadProgram(mProgram, CG_TRUE, 0);
        CheckCg(function, 188);
    }
    mLoadedAt = changes;
}

void CgShader::Export()
{
    const char* const function = __PRETTY_FUNCTION__;
    CGparameter parameter = cgGetFirstParameter(mProgram, CG_PROGRAM);
    CheckCg(function, 207);
    bool more = cgIsParameter(parameter) == CG_TRUE;
    CheckCg(function, 213);
    // Walks the program-level parameters in Cg's order; each kept one gets the next handle index,
    // so its index equals its position in mHandles.
    while (more) {
        const CGbool referenced = cgIsParameterReferenced(parameter);
        CheckCg(function, 222);
        const CGenum variability = cgGetParameterVariability(parameter);
        CheckCg(function, 228);
        const char* const rawName = cgGetParameterName(parameter);
        CheckCg(function, 234);
        const std::string name = rawName ? rawName : "";

        // Only uniform parameters are exported, and unreferenced ones are dropped except
        // BoneMatrix, which is kept even when the compiler finds it unused.
        if (variability == CG_UNIFORM && (referenced == CG_TRUE || name == "BoneMatrix")) {
            const CGtype cgType = cgGetParameterType(parameter);
            CheckCg(function, 256);
            int type = -1;
            long long count = 1;
            if (cgType == CG_ARRAY) {
                const int dimensions = cgGetArrayDimension(parameter);
                CheckCg(function, 290);
                // The element count is the product of the array sizes, clamped at INT_MAX so the
                // later int cast holds. A zero size ends the product at zero, and the array is not
                // exported. Example: float4x4 Bones[30] gives count 30.
                for (int d = 0; d < dimensions && count > 0; ++d) {
                    count *= cgGetArraySize(parameter, d);
                    CheckCg(function, 295);
                    count = std::min<long long>(count, INT_MAX); // never wraps
                }
                const CGparameter element = cgGetArrayParameter(parameter, 0);
                CheckCg(function, 307);
                const CGtype elementType = cgGetParameterType(element);
                CheckCg(function, 310);
                type = dimensions > 0 ? ExportedType(elementType, true) : -1;
            } else {
                type = ExportedType(cgType, false);
            }
            if (type >= 0 && count > 0) {
                Vl::OrrelD3d9::Report(1, function, CgSource, 373, "Exported CG parameter: " + name);
                ParameterDesc desc;
                desc.name = name;
                desc.type = type;
                desc.index = static_cast<int>(mHandles.size());
                desc.count = static_cast<int>(count);
                mHandles.push_back({parameter, type, desc.count});
                // A second parameter of the same name replaces the by-name entry, while its
                // earlier handle stays in the list.
                mParameters[name] = desc;
            }
        }
        parameter = cgGetNextParameter(parameter);
        CheckCg(function, 394);
        more = cgIsParameter(parameter) == CG_TRUE;
        CheckCg(function, 397);
    }
}

CgShader::Type CgShader::GetType() const { return mType; }

const std::vector<CgShader::VertexElement>& CgShader::GetVertexElements() const
{
    return mInputs;
}

// One pass only: Begin ignores the pass number and End has nothing to undo.
int CgShader::GetPassCount() const { return 1; }

void CgShader::Begin(int /*pass*/)
{
    Ready(__PRETTY_FUNCTION__);
    cgD3D9BindProgram(mProgram);
    CheckCg(__PRETTY_FUNCTION__, 176);
}

void CgShader::End() {}

const std::map<std::string, ParameterDesc>& CgShader::GetParameters() const
{
    return mParameters;
}

void CgShader::SetParameter(const std::string& name, boost::any& value)
{
    // Unknown names are ignored silently.
    const auto found = mParameters.find(name);
    if (found != mParameters.end()) {
        SetParameter(found->second, value);
    }
}

const CgShader::Handle* CgShader::Find(const ParameterDesc& desc) const
{
    // A description from another program or a stale one is refused: its index must fall inside
    // mHandles and its type must match the handle there.
    if (desc.index < 0 || static_cast<std::size_t>(desc.index) >= mHandles.size()) {
        return nullptr;
    }
    const Handle& handle = mHandles[static_cast<std::size_t>(desc.index)];
    return handle.type == desc.type ? &handle : nullptr;
}

void CgShader::SetParameter(const ParameterDesc& desc, boost::any& value)
{
    const char* const function = __PRETTY_FUNCTION__;
    // Ready runs before the type switch, so even a value that is later refused can cause a reload.
    Ready(function);
    switch (desc.type) {
    case ParameterType::Float: {
        // The value must hold exactly a float pointer, otherwise any_cast throws
        // boost::bad_any_cast; a null pointer is just ignored.
        const float* values = boost::any_cast<float*>(value);
        const Handle* handle = Find(desc);
        // Example: a desc count of 4 against a handle of 3 sets 3 elements in array form; a handle
        // of 1 sets one value in single form.
        const int count = handle ? std::min(desc.count, handle->count) : 0;
        if (!values || count < 1) {
            return;
        }
        SetUniforms(function, handle->parameter, handle->count == 1, count, values, {93, 97});
        return;
    }
    case ParameterType::Float4: {
        const Vector4<float>* values = boost::any_cast<Vector4<float>*>(value);
        const Handle* handle = Find(desc);
        const int count = handle ? std::min(desc.count, handle->count) : 0;
        if (!values || count < 1) {
            return;
        }
        SetUniforms(function, handle->parameter, handle->count == 1, count, values, {111, 115});
        return;
    }
    case ParameterType::Float4x4: {
        // Checked before anything else, so an oversized request fails even for an unknown handle;
        // past it, count never exceeds the staging area.
        if (desc.count > MaxParameterMatrices) {
            Vl::OrrelD3d9::Fail(function, CgSource, 124,
                                "Unable to set that many matrices to CG Shader, compile limit");
        }
        const Matrix4x4<float>* values = boost::any_cast<Matrix4x4<float>*>(value);
        const Handle* handle = Find(desc);
        const int count = handle ? std::min(desc.count, handle->count) : 0;
        if (!values || count < 1) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 16; ++k) {
                // Each matrix is copied row by row: flat element k lands at row k/4, column k%4,
                // e.g. k = 6 at row 1, column 2.
                gStaging[i].m[k / 4][k % 4] = values[i].m[k];
            }
        }
        if (handle->count == 1) {
            cgD3D9SetUniformMatrix(handle->parameter, gStaging);
            CheckCg(function, 138);
        } else {
            cgD3D9SetUniformMatrixArray(handle->parameter, 0, DWORD(count), gStaging);
            CheckCg(function, 142);
        }
        return;
    }
    case ParameterType::Texture: {
        const boost::intrusive_ptr<ITexture> texture =
            boost::any_cast<boost::intrusive_ptr<ITexture>>(value);
        const Handle* handle = Find(desc);
        // Only textures of this back end carry a Direct3D texture; any other texture object, or a
        // null one, is ignored.
        auto* base = dynamic_cast<Vl::OrrelD3d9::ID3DTextureBase*>(texture.get());
        if (!handle || !base) {
            return;
        }
        const Win32::ComPtr<IDirect3DBaseTexture9> d3dTexture = base->GetD3DTexture();
        // A texture without a Direct3D object leaves the sampler as it was.
        if (d3dTexture) {
            cgD3D9SetTexture(handle->parameter, d3dTexture.Get());
            CheckCg(function, 164);
        }
        return;
    }
    default:
        return;
    }
}

void CgShader::SetTextureFilter(const ParameterDesc& desc, Filter filter, bool mipmap)
{
    const char* const function = __PRETTY_FUNCTION__;
    if (desc.type != ParameterType::Texture) {
        return;
    }
    // Type and handle are checked before Ready, so a refused description causes no reload.
    const Handle* handle = Find(desc);
    if (!handle) {
        return;
    }
    Ready(function);
    DWORD minMag = FilterNone;
    switch (filter) {
    // Filter None still samples with point filtering; only an unlisted filter value gives the none
    // filter type.
    case Filter::None: minMag = FilterPoint; break;
    case Filter::Bilinear:
    case Filter::Trilinear: minMag = FilterLinear; break;
    case Filter::Anisotropic: minMag = FilterAnisotropic; break;
    default: minMag = FilterNone; break;
    }
    // Without mipmapping the mip filter is off; with it, the mip filter follows min and mag, e.g.
    // Anisotropic asks for anisotropic mip filtering too.
    const DWORD mip = mipmap ? minMag : FilterNone;
    cgD3D9SetSamplerState(handle->parameter, D3DSAMP_MINFILTER, minMag);
    CheckCg(function, 64);
    cgD3D9SetSamplerState(handle->parameter, D3DSAMP_MAGFILTER, minMag);
    CheckCg(function, 65);
    cgD3D9SetSamplerState(handle->parameter, D3DSAMP_MIPFILTER, mip);
    CheckCg(function, 66);
}

void CgShader::SetTextureFilter(const std::string& name, Filter filter, bool mipmap)
{
    // The by-name form looks up the description and defers to the other overload; an unknown name
    // does nothing.
    const auto found = mParameters.find(name);
    if (found != mParameters.end()) {
        SetTextureFilter(found->second, filter, mipmap);
    }
}
