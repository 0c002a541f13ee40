/*
 * Implements the C entry points of the Direct3D 9 layer on top of the single D3d9Layer instance
 * and the runtime's handle lookups. Each value setter resolves its handle to a Target (the
 * parameter, its program and that program's binding), checks what kind of parameter it is, and
 * writes the values into the program's constant array. Only the registers it touched are then
 * uploaded, and only when the layer writes through for that program. Sampler calls hand their work
 * to the binding instead. Setters, load, unload, bind and SetDevice pass their result through
 * Layer().Record; the calls that answer other types record nothing.
 */
#include "Cg/cgD3D9.h"

#include "Cg/D3d9Layer.h"
#include "Cg/Program.h"
#include "Cg/Reflection.h"
#include "Cg/Runtime.h"

#include <cstdint>
#include <vector>

using namespace Cg;

namespace {

// cgD3D9TranslateHRESULT searches this table front to back. A code listed here gets its own text,
// and any other code falls back to a generic success or failure text.
const struct { HRESULT result; const char* text; } ResultTexts[] = {
    {D3D_OK, "No error occurred (D3D_OK)."},
    {D3DERR_INVALIDCALL, "Invalid call (D3DERR_INVALIDCALL)."},
    {D3DERR_NOTAVAILABLE, "The requested format or feature is not available (D3DERR_NOTAVAILABLE)."},
    {D3DERR_OUTOFVIDEOMEMORY, "Out of video memory (D3DERR_OUTOFVIDEOMEMORY)."},
    {D3DERR_DEVICELOST, "The device is lost (D3DERR_DEVICELOST)."},
    {D3DERR_DEVICENOTRESET, "The device is not reset (D3DERR_DEVICENOTRESET)."},
    {D3DERR_DRIVERINTERNALERROR, "Internal driver error (D3DERR_DRIVERINTERNALERROR)."},
    {D3DERR_INVALIDDEVICE, "Invalid device (D3DERR_INVALIDDEVICE)."},
    {D3DERR_NOTFOUND, "Not found (D3DERR_NOTFOUND)."},
    {D3DERR_MOREDATA, "More data than fits (D3DERR_MOREDATA)."},
    {D3DERR_WRONGTEXTUREFORMAT, "Wrong texture format (D3DERR_WRONGTEXTUREFORMAT)."},
    {D3DERR_WASSTILLDRAWING, "The device was still drawing (D3DERR_WASSTILLDRAWING)."},
    {E_OUTOFMEMORY, "Out of memory (E_OUTOFMEMORY)."},
    {E_INVALIDARG, "Invalid argument (E_INVALIDARG)."},
    {E_FAIL, "Unspecified failure (E_FAIL)."},
    {E_NOTIMPL, "Not implemented (E_NOTIMPL)."},
    {CGD3D9ERR_NOTLOADED, "The program is not loaded (CGD3D9ERR_NOTLOADED)."},
    {CGD3D9ERR_NODEVICE, "No Direct3D device is set (CGD3D9ERR_NODEVICE)."},
    {CGD3D9ERR_NOTSAMPLER, "The parameter is not a sampler (CGD3D9ERR_NOTSAMPLER)."},
    {CGD3D9ERR_INVALIDPROFILE, "The device cannot run the program's profile "
                               "(CGD3D9ERR_INVALIDPROFILE)."},
    {CGD3D9ERR_NULLVALUE, "A null value was passed (CGD3D9ERR_NULLVALUE)."},
    {CGD3D9ERR_OUTOFRANGE, "The array range is out of bounds (CGD3D9ERR_OUTOFRANGE)."},
    {CGD3D9ERR_NOTUNIFORM, "The parameter is not a numeric uniform (CGD3D9ERR_NOTUNIFORM)."},
    {CGD3D9ERR_NOTMATRIX, "The parameter is not a matrix (CGD3D9ERR_NOTMATRIX)."},
    {CGD3D9ERR_INVALIDPARAM, "Invalid parameter (CGD3D9ERR_INVALIDPARAM)."}};

// A text for every option answer: one per profile family, fixed for the process.
const char* const VertexOptions = "-profileopts MaxLocalParams=256";
// The two pixel texts are chosen in cgD3D9GetOptimalOptions. The 224 text is used only when the
// layer's ConstantRegisterLimit(false) exceeds 32, and the 32 text otherwise.
const char* const PixelOptions = "-profileopts MaxLocalParams=32";
const char* const Pixel30Options = "-profileopts MaxLocalParams=224";

// Every call goes through this one instance, which holds the device, the loaded programs' bindings
// and the last recorded result.
D3d9Layer& Layer()
{
    return D3d9Layer::Get();
}

// A parameter of a loaded program on the device set, as the value calls need it.
struct Target {
    Program* program = nullptr;
    Parameter* parameter = nullptr;
    // Null unless Resolve answered D3D_OK; the setters dereference it only after a successful
    // resolve.
    ProgramBinding* binding = nullptr;
};

// The order of checks decides the error. An unknown handle comes before a missing device, which
// comes before an unloaded program. For example, a valid parameter with no device set answers
// CGD3D9ERR_NODEVICE even if its program was never loaded.
HRESULT Resolve(CGparameter handle, Target& target)
{
    target.parameter = Runtime::ParameterOf(handle);
    if (!target.parameter) {
        return CGD3D9ERR_INVALIDPARAM;
    }
    if (!Layer().GetDevice()) {
        return CGD3D9ERR_NODEVICE;
    }
    target.program = target.parameter->program;
    target.binding = Layer().Find(*target.program);
    return target.binding ? D3D_OK : CGD3D9ERR_NOTLOADED;
}

// A numeric uniform (or array of them) with constant registers.
HRESULT ResolveNumeric(CGparameter handle, const void* values, Target& target)
{
    const HRESULT result = Resolve(handle, target);
    if (FAILED(result)) {
        return result;
    }
    const Parameter& p = *target.parameter;
    // A negative firstRegister means there are no constant registers to write. These checks run
    // before the null check, so a null pointer passed with a sampler parameter answers
    // CGD3D9ERR_NOTUNIFORM, not CGD3D9ERR_NULLVALUE.
    if (p.variability != CG_UNIFORM || p.firstRegister < 0 || !p.type.Innermost().IsNumeric()) {
        return CGD3D9ERR_NOTUNIFORM;
    }
    return values ? D3D_OK : CGD3D9ERR_NULLVALUE;
}

HRESULT ResolveSampler(CGparameter handle, Target& target)
{
    const HRESULT result = Resolve(handle, target);
    if (FAILED(result)) {
        return result;
    }
    const Parameter& p = *target.parameter;
    // Sampler arrays are refused as a whole. Only a single sampler that has a sampler slot
    // (firstSampler >= 0) passes.
    if (p.variability != CG_UNIFORM || p.type.IsArray() || !p.type.IsSampler() ||
        p.firstSampler < 0) {
        return CGD3D9ERR_NOTSAMPLER;
    }
    return D3D_OK;
}

// Elements [first, first + count) of the parameter, the element of each row r at
// values + e * elementStride + r * rowStride, into the program's registers; then to the device
// when it takes values at once.
HRESULT Write(const Target& target, DWORD first, DWORD count, const float* values,
              int elementStride, int rowStride)
{
    const Parameter& p = *target.parameter;
    // Widened to 64 bits so that a large first plus count cannot wrap and pass. For example, first
    // 0xFFFFFFFF with count 2 sums to 0x100000001, not 1.
    if (std::uint64_t{first} + count > std::uint64_t(p.type.ElementCount())) {
        return CGD3D9ERR_OUTOFRANGE;
    }
    const Type inner = p.type.Innermost();
    const int rows = inner.rows;
    const int cols = inner.cols;
    // Each element takes rows registers, one per row, whatever its cols. For example, a float3x3
    // array written from first 2 starts at firstRegister + 6, and count 2 covers 6 registers.
    const int firstRegister = p.firstRegister + int(first) * rows;
    const int registers = int(count) * rows;
    std::vector<float>& constants = target.program->GetConstants();
    // constants holds four floats per register, so the end register times 4 must not exceed its
    // size.
    if (size_t(firstRegister + registers) * 4 > constants.size()) {
        return CGD3D9ERR_OUTOFRANGE;   // never for a consistent reflection; checked, not trusted
    }
    for (int e = 0; e < int(count); ++e) {
        for (int r = 0; r < rows; ++r) {
            const float* from = values + e * elementStride + r * rowStride;
            float* to = constants.data() + 4 * (firstRegister + e * rows + r);
            // Only cols floats of each register are written; the rest of its four floats keep
            // their earlier values.
            for (int c = 0; c < cols; ++c) {
                to[c] = from[c];
            }
        }
    }
    // When the layer does not write through for this program, the values wait in its constants for
    // a later upload. Otherwise only the register range just written is sent to the device.
    if (!Layer().WritesThrough(*target.program)) {
        return D3D_OK;
    }
    return target.binding->UploadConstants(Layer().GetDevice(), firstRegister, registers);
}

// Packed values: rows x cols floats per element.
HRESULT WritePacked(const Target& target, DWORD first, DWORD count, const void* values)
{
    const Type inner = target.parameter->type.Innermost();
    // Packed input uses an element stride of rows*cols and a row stride of cols. For example,
    // float3x2 elements lie 6 floats apart, with their rows 2 floats apart.
    return Write(target, first, count, static_cast<const float*>(values), inner.rows * inner.cols,
                 inner.cols);
}

HRESULT WriteMatrices(const Target& target, DWORD first, DWORD count, const D3DMATRIX* matrices)
{
    if (!target.parameter->type.Innermost().IsMatrix()) {
        return CGD3D9ERR_NOTMATRIX;
    }
    // A D3DMATRIX is always 16 floats in rows of 4. Row r of element e is therefore read at e*16 +
    // r*4, and only the parameter's top-left rows x cols part is copied.
    return Write(target, first, count, &matrices->m[0][0], 16, 4);
}

// The numeric setters: resolves the parameter, then write(target) when it resolved; the layer
// records the result either way.
template <class Write>
HRESULT SetNumeric(CGparameter parameter, const void* values, Write write)
{
    Target target;
    HRESULT result = ResolveNumeric(parameter, values, target);
    if (SUCCEEDED(result)) {
        result = write(target);
    }
    return Layer().Record(result);
}

} // namespace

extern "C" {

// Any release or unloading that comes with a change of device happens inside the layer. This call
// answers D3D_OK whatever the device.
HRESULT cgD3D9SetDevice(IDirect3DDevice9* device)
{
    Layer().SetDevice(device);
    return Layer().Record(D3D_OK);
}

IDirect3DDevice9* cgD3D9GetDevice(void)
{
    return Layer().GetDevice();
}

CGprofile cgD3D9GetLatestVertexProfile(void)
{
    return Layer().LatestVertexProfile();
}

CGprofile cgD3D9GetLatestPixelProfile(void)
{
    return Layer().LatestPixelProfile();
}

const char* cgD3D9GetOptimalOptions(CGprofile profile)
{
    // Without a device the answer is the empty text, the same as for a profile that is neither
    // vertex nor pixel.
    if (!Layer().GetDevice()) {
        return "";
    }
    if (Runtime::IsVertexProfile(profile)) {
        return VertexOptions;
    }
    if (Runtime::IsPixelProfile(profile)) {
        return Layer().ConstantRegisterLimit(false) > 32 ? Pixel30Options : PixelOptions;
    }
    return "";
}

HRESULT cgD3D9LoadProgram(CGprogram handle, CGbool paramShadowing, DWORD /*assemblerFlags*/)
{
    Program* program = Runtime::ProgramOf(handle);
    if (!program) {
        return Layer().Record(CGD3D9ERR_INVALIDPARAM);
    }
    // Any nonzero CGbool turns shadowing on. The layer's own result is recorded as it stands.
    return Layer().Record(Layer().Load(*program, paramShadowing != CG_FALSE));
}

HRESULT cgD3D9UnloadProgram(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    if (!program) {
        return Layer().Record(CGD3D9ERR_INVALIDPARAM);
    }
    // Unloading a program that is not loaded answers CGD3D9ERR_NOTLOADED.
    return Layer().Record(Layer().Unload(*program) ? D3D_OK : CGD3D9ERR_NOTLOADED);
}

CGbool cgD3D9IsProgramLoaded(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    // Records nothing. An invalid handle reads as not loaded.
    return program && Layer().Find(*program) ? CG_TRUE : CG_FALSE;
}

HRESULT cgD3D9BindProgram(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    if (!program) {
        return Layer().Record(CGD3D9ERR_INVALIDPARAM);
    }
    return Layer().Record(Layer().Bind(*program));
}

HRESULT cgD3D9SetUniform(CGparameter parameter, const void* values)
{
    return SetNumeric(parameter, values, [values](const Target& target) {
        // Writes every element from 0, as many as ElementCount gives. Range errors are still
        // caught inside Write.
        return WritePacked(target, 0, DWORD(target.parameter->type.ElementCount()), values);
    });
}

HRESULT cgD3D9SetUniformArray(CGparameter parameter, DWORD offset, DWORD count,
                              const void* values)
{
    // Captured by reference, which holds because SetNumeric runs the lambda before this call
    // returns.
    return SetNumeric(parameter, values, [&](const Target& target) {
        return WritePacked(target, offset, count, values);
    });
}

HRESULT cgD3D9SetUniformMatrix(CGparameter parameter, const D3DMATRIX* matrix)
{
    // An array takes the matrix as its first element.
    return SetNumeric(parameter, matrix, [matrix](const Target& target) {
        // Offset 0 and count 1. A parameter that passes the numeric checks but is not a matrix is
        // refused here with CGD3D9ERR_NOTMATRIX.
        return WriteMatrices(target, 0, 1, matrix);
    });
}

HRESULT cgD3D9SetUniformMatrixArray(CGparameter parameter, DWORD offset, DWORD count,
                                    const D3DMATRIX* matrices)
{
    return SetNumeric(parameter, matrices, [&](const Target& target) {
        return WriteMatrices(target, offset, count, matrices);
    });
}

HRESULT cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture)
{
    Target target;
    HRESULT result = ResolveSampler(parameter, target);
    if (SUCCEEDED(result)) {
        // The texture pointer is not checked, so null reaches the binding. The binding also gets
        // the write-through choice and the parameter's sampler slot.
        result = target.binding->SetTexture(Layer().GetDevice(),
                                            Layer().WritesThrough(*target.program),
                                            target.parameter->firstSampler, texture);
    }
    return Layer().Record(result);
}

HRESULT cgD3D9SetSamplerState(CGparameter parameter, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Target target;
    HRESULT result = ResolveSampler(parameter, target);
    // A type of 0, or any type from D3DSAMP_COUNT up, is refused with CGD3D9ERR_INVALIDPARAM. The
    // sampler checks run first, so their errors take precedence.
    if (SUCCEEDED(result) && (type == 0 || type >= D3DSAMP_COUNT)) {
        result = CGD3D9ERR_INVALIDPARAM;
    }
    if (SUCCEEDED(result)) {
        result = target.binding->SetSamplerState(Layer().GetDevice(),
                                                 Layer().WritesThrough(*target.program),
                                                 target.parameter->firstSampler, type, value);
    }
    return Layer().Record(result);
}

CGbool cgD3D9GetVertexDeclaration(CGprogram handle,
                                  D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH])
{
    Program* program = Runtime::ProgramOf(handle);
    // Each of these failures returns before anything is written to the array.
    if (!program || !declaration || !program->IsVertex()) {
        return CG_FALSE;
    }
    const std::vector<IoBinding> inputs = program->GetVertexInputs();
    // The end marker takes one entry of the array too.
    if (inputs.size() >= MAXD3DDECLLENGTH) {
        return CG_FALSE;
    }
    // All inputs are checked before the first entry is written, so a bad component count leaves
    // the array untouched.
    for (const IoBinding& input : inputs) {
        if (input.count < 1 || input.count > 4) {
            return CG_FALSE;
        }
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const IoBinding& input = inputs[i];
        // Input i goes on stream i at offset 0. The type steps up from FLOAT1 by the component
        // count, so a count of 3 gives D3DDECLTYPE_FLOAT1 + 2.
        declaration[i] = {WORD(i), 0, BYTE(D3DDECLTYPE_FLOAT1 + (input.count - 1)),
                          D3DDECLMETHOD_DEFAULT, BYTE(input.usage), BYTE(input.usageIndex)};
    }
    declaration[inputs.size()] = D3DDECL_END();
    return CG_TRUE;
}

HRESULT cgD3D9GetLastError(void)
{
    // Reads the last recorded result without recording anything itself.
    return Layer().GetLastError();
}

const char* cgD3D9TranslateCGerror(CGerror error)
{
    return cgGetErrorString(error);
}

const char* cgD3D9TranslateHRESULT(HRESULT result)
{
    for (const auto& r : ResultTexts) {
        if (r.result == result) {
            return r.text;
        }
    }
    // A code not in the table is judged by its severity alone, so any unlisted success code reads
    // "Success.".
    return SUCCEEDED(result) ? "Success." : "Unknown error.";
}

} // extern "C"
