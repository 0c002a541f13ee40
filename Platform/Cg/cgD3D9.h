#pragma once
// The Cg runtime's Direct3D 9 layer as the engine calls it: binds the runtime to one device,
// chooses profiles from the device's shader versions, turns programs into device shaders and
// drives their uniforms, textures and sampler states.
//
// One device at a time. The layer holds a reference to the device it is given, so the device
// stays alive until cgD3D9SetDevice(NULL) (or another device) lets it go; changing the device
// unloads every program first. Every call that answers an HRESULT also records it for
// cgD3D9GetLastError (D3D_OK on success). Invalid program or parameter handles also set the
// runtime's error (cgGetError), as the core calls do.

#include "Cg/cg.h"
#include "D3d9/d3d9.h"

// A 4 x 4 matrix, row by row; uploaded to four consecutive constant registers as it stands.
#ifndef D3DMATRIX_DEFINED
#define D3DMATRIX_DEFINED
struct D3DMATRIX {
    float m[4][4];
};
#endif

// Results of the layer itself (the other failures are the device's own codes).
#define MAKE_CGD3D9HRESULT(code) MAKE_HRESULT(1, 0x877, code)
constexpr HRESULT CGD3D9ERR_NOTLOADED = MAKE_CGD3D9HRESULT(1);      // program not loaded
constexpr HRESULT CGD3D9ERR_NODEVICE = MAKE_CGD3D9HRESULT(2);       // no device set
constexpr HRESULT CGD3D9ERR_NOTSAMPLER = MAKE_CGD3D9HRESULT(3);     // parameter is no sampler
constexpr HRESULT CGD3D9ERR_INVALIDPROFILE = MAKE_CGD3D9HRESULT(4); // device cannot run it
constexpr HRESULT CGD3D9ERR_NULLVALUE = MAKE_CGD3D9HRESULT(5);      // null value pointer
constexpr HRESULT CGD3D9ERR_OUTOFRANGE = MAKE_CGD3D9HRESULT(6);     // array offset and count
constexpr HRESULT CGD3D9ERR_NOTUNIFORM = MAKE_CGD3D9HRESULT(7);     // not a numeric uniform
constexpr HRESULT CGD3D9ERR_NOTMATRIX = MAKE_CGD3D9HRESULT(8);      // not a matrix parameter
constexpr HRESULT CGD3D9ERR_INVALIDPARAM = MAKE_CGD3D9HRESULT(9);   // bad handle or argument

extern "C" {

// Binds the layer to device (null: to none). Answers D3D_OK.
HRESULT cgD3D9SetDevice(IDirect3DDevice9* device);
// The device set, or null; no reference is added.
IDirect3DDevice9* cgD3D9GetDevice(void);

// Newest profiles of the device's shader versions; CG_PROFILE_UNKNOWN without a device or below
// version 1.1.
CGprofile cgD3D9GetLatestVertexProfile(void);
CGprofile cgD3D9GetLatestPixelProfile(void);
// One compiler argument that suits the profile on the device set ("" without a device); the text
// lives as long as the process.
const char* cgD3D9GetOptimalOptions(CGprofile profile);

// Creates the device shader of program. paramShadowing CG_TRUE: values set later are kept with
// the program and uploaded whenever it is bound; CG_FALSE: they go to the device at once.
// assemblerFlags are accepted and ignored. Loading a loaded program loads it again; a failed
// load leaves the earlier one in place.
HRESULT cgD3D9LoadProgram(CGprogram program, CGbool paramShadowing, DWORD assemblerFlags);
// Releases the device shader and the kept textures; the device's bindings stay as they are.
HRESULT cgD3D9UnloadProgram(CGprogram program);
CGbool cgD3D9IsProgramLoaded(CGprogram program);
// Sets the shader on the device, then (shadowing on) its constant registers, textures and
// sampler states.
HRESULT cgD3D9BindProgram(CGprogram program);

// Numeric uniforms (float, vectors, matrices; an array as a whole): values packed, rows*cols
// floats per element. The program must be loaded.
HRESULT cgD3D9SetUniform(CGparameter parameter, const void* values);
// Elements [offset, offset + count) of an array parameter, packed like cgD3D9SetUniform.
HRESULT cgD3D9SetUniformArray(CGparameter parameter, DWORD offset, DWORD count,
                              const void* values);
// A matrix parameter from a D3DMATRIX, not transposed: row r goes to the parameter's register r
// (a smaller matrix takes the top-left part).
HRESULT cgD3D9SetUniformMatrix(CGparameter parameter, const D3DMATRIX* matrix);
HRESULT cgD3D9SetUniformMatrixArray(CGparameter parameter, DWORD offset, DWORD count,
                                    const D3DMATRIX* matrices);
// Texture (null: none) and sampler state of a sampler parameter.
HRESULT cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture);
HRESULT cgD3D9SetSamplerState(CGparameter parameter, D3DSAMPLERSTATETYPE type, DWORD value);

// The declaration a vertex program reads: each referenced input on its own stream at offset 0,
// FLOAT1..FLOAT4 by its component count, usage and index from its semantic, then D3DDECL_END.
// CG_FALSE (nothing written) for a fragment program, an invalid handle or a null array.
CGbool cgD3D9GetVertexDeclaration(CGprogram program,
                                  D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH]);

// The result of the last layer call.
HRESULT cgD3D9GetLastError(void);
// Texts of a runtime error and of a Direct3D or layer result; never null.
const char* cgD3D9TranslateCGerror(CGerror error);
const char* cgD3D9TranslateHRESULT(HRESULT result);

} // extern "C"
