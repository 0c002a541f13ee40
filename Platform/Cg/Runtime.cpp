/*
 * Keeps the sets of live context, program and parameter addresses plus one pending error, and
 * implements the C entry points on top of them. Each incoming handle is checked against those sets
 * by ContextOf, ProgramOf or ParameterOf before it is cast back, so an unregistered handle yields
 * null and an error rather than a dereference. Creating a program registers it and all its
 * parameters through Remember. Destroying a program or its context first calls Forget, which runs
 * the destroyed hook and unregisters the parameters and the program. Errors stay pending until
 * cgGetError reads and clears them.
 */
#include "Cg/Runtime.h"

#include "Cg/CompileError.h"
#include "Cg/Context.h"
#include "Cg/Program.h"
#include "Cg/cg.h"

#include <set>
#include <string>
#include <vector>

namespace Cg {
namespace Runtime {

namespace {

// Shared by every call; the sets hold addresses only, so membership tells whether a handle was
// registered and not yet forgotten.
struct State {
    CGerror error = CG_NO_ERROR;
    std::set<const void*> contexts;
    std::set<const void*> programs;
    std::set<const void*> parameters;
    std::function<void(Program*)> programDestroyed;
};

// Never destroyed: contexts and programs held by other libraries' statics (the engine's current
// device) are destroyed at process exit, after the statics of this library made on first use.
State& GetState()
{
    static State* state = new State;
    return *state;
}

// Callback for Program::ForEachParameter; the void* argument is unused and passed as null.
void AddParameter(Parameter* p, void*)
{
    GetState().parameters.insert(p);
}

void RemoveParameter(Parameter* p, void*)
{
    GetState().parameters.erase(p);
}

} // namespace

// Overwrites any earlier pending error, so only the latest one survives until TakeError.
void SetError(CGerror error)
{
    GetState().error = error;
}

// Returns the pending error and resets it to CG_NO_ERROR, so a second call straight after answers
// no error.
CGerror TakeError()
{
    const CGerror e = GetState().error;
    GetState().error = CG_NO_ERROR;
    return e;
}

// A handle is accepted only if its address is in the set; the cast happens only after that check
// passes.
Context* ContextOf(CGcontext handle)
{
    if (!GetState().contexts.count(handle)) {
        SetError(CG_INVALID_CONTEXT_HANDLE_ERROR);
        return nullptr;
    }
    return reinterpret_cast<Context*>(handle);
}

Program* ProgramOf(CGprogram handle)
{
    if (!GetState().programs.count(handle)) {
        SetError(CG_INVALID_PROGRAM_HANDLE_ERROR);
        return nullptr;
    }
    return reinterpret_cast<Program*>(handle);
}

Parameter* ParameterOf(CGparameter handle)
{
    if (!GetState().parameters.count(handle)) {
        SetError(CG_INVALID_PARAM_HANDLE_ERROR);
        return nullptr;
    }
    return reinterpret_cast<Parameter*>(handle);
}

// The inverse of the cast in ProgramOf; no registration is checked, so callers pass objects they
// already hold.
CGprogram HandleOf(Program* program)
{
    return reinterpret_cast<CGprogram>(program);
}

CGparameter HandleOf(Parameter* parameter)
{
    return reinterpret_cast<CGparameter>(parameter);
}

void SetProgramDestroyedHook(std::function<void(Program*)> hook)
{
    // Replaces any earlier hook; an empty function turns it off, because Forget tests the hook
    // before calling it.
    GetState().programDestroyed = std::move(hook);
}

// Uses the vertex profile enumerants lying in one range from CG_PROFILE_VS_1_1 to
// CG_PROFILE_VS_3_0; IsPixelProfile does the same for the pixel range.
bool IsVertexProfile(CGprofile profile)
{
    return profile >= CG_PROFILE_VS_1_1 && profile <= CG_PROFILE_VS_3_0;
}

bool IsPixelProfile(CGprofile profile)
{
    return profile >= CG_PROFILE_PS_1_1 && profile <= CG_PROFILE_PS_3_0;
}

// The hook sees the program before its parameters and the program itself leave the sets; freeing
// the program is left to the caller, after this returns.
void Forget(Program* program)
{
    State& s = GetState();
    if (s.programDestroyed) {
        s.programDestroyed(program);
    }
    program->ForEachParameter(&RemoveParameter, nullptr);
    s.programs.erase(program);
}

// Registers the program and then each of its parameters; callers pass a program already owned by
// its context, so the stored addresses stay valid.
void Remember(Program* program)
{
    GetState().programs.insert(program);
    program->ForEachParameter(&AddParameter, nullptr);
}

void RememberContext(Context* context)
{
    GetState().contexts.insert(context);
}

void ForgetContext(Context* context)
{
    GetState().contexts.erase(context);
}

} // namespace Runtime
} // namespace Cg

using namespace Cg;

namespace {

// Maps each supported profile to its name for cgGetProfileString and cgGetProfile; a profile
// missing here reads as "unknown".
const struct { CGprofile profile; const char* name; } Profiles[] = {
    {CG_PROFILE_VS_1_1, "vs_1_1"}, {CG_PROFILE_VS_2_0, "vs_2_0"}, {CG_PROFILE_VS_2_X, "vs_2_x"},
    {CG_PROFILE_VS_3_0, "vs_3_0"}, {CG_PROFILE_PS_1_1, "ps_1_1"}, {CG_PROFILE_PS_1_2, "ps_1_2"},
    {CG_PROFILE_PS_1_3, "ps_1_3"}, {CG_PROFILE_PS_2_0, "ps_2_0"}, {CG_PROFILE_PS_2_X, "ps_2_x"},
    {CG_PROFILE_PS_3_0, "ps_3_0"}};

// Text for cgGetErrorString; an error not listed gets "Unknown error.".
const struct { CGerror error; const char* text; } Errors[] = {
    {CG_NO_ERROR, "No error has occurred."},
    {CG_COMPILER_ERROR, "The compile returned an error."},
    {CG_INVALID_PARAMETER_ERROR, "The parameter used is invalid."},
    {CG_INVALID_PROFILE_ERROR, "The profile is not supported."},
    {CG_INVALID_VALUE_TYPE_ERROR, "The value type is invalid."},
    {CG_NOT_MATRIX_PARAM_ERROR, "The parameter is not a matrix."},
    {CG_INVALID_ENUMERANT_ERROR, "The enumerant is invalid."},
    {CG_NOT_4x4_MATRIX_ERROR, "The parameter must be a 4x4 matrix type."},
    {CG_FILE_READ_ERROR, "The file could not be read."},
    {CG_INVALID_CONTEXT_HANDLE_ERROR, "Invalid context handle."},
    {CG_INVALID_PROGRAM_HANDLE_ERROR, "Invalid program handle."},
    {CG_INVALID_PARAM_HANDLE_ERROR, "Invalid parameter handle."},
    {CG_UNKNOWN_PROFILE_ERROR, "The specified profile is unknown."},
    {CG_ARRAY_PARAM_ERROR, "The parameter is not an array."},
    {CG_OUT_OF_ARRAY_BOUNDS_ERROR, "Index into the array is out of bounds."},
    {CG_NULL_POINTER_ERROR, "A null pointer was passed."},
    {CG_INVALID_POINTER_ERROR, "An invalid pointer was passed."}};

// The answer of the cgIs... queries: whether lookup finds a live object. The lookup's error for
// a handle that is not live is dropped, so the error state stays as it was.
template <class Lookup>
CGbool IsLive(Lookup lookup)
{
    // Saves and clears the pending error, so restoring the saved value afterwards throws away any
    // error the lookup set.
    const CGerror saved = Runtime::TakeError();
    const bool live = lookup() != nullptr;
    Runtime::SetError(saved);
    return live ? CG_TRUE : CG_FALSE;
}

} // namespace

extern "C" {

CGcontext cgCreateContext(void)
{
    // The Context pointer itself serves as the handle and stays registered until cgDestroyContext.
    auto* context = new Context();
    Runtime::RememberContext(context);
    return reinterpret_cast<CGcontext>(context);
}

void cgDestroyContext(CGcontext handle)
{
    Context* context = Runtime::ContextOf(handle);
    if (!context) {
        return;
    }
    // Each program of the context is unregistered, running the destroyed hook, before the context
    // is unregistered and deleted.
    for (const auto& p : context->GetPrograms()) {
        Runtime::Forget(p.get());
    }
    Runtime::ForgetContext(context);
    delete context;
}

CGbool cgIsContext(CGcontext handle)
{
    return IsLive([handle] { return Runtime::ContextOf(handle); });
}

const char* cgGetLastListing(CGcontext handle)
{
    Context* context = Runtime::ContextOf(handle);
    // The listing holds the compiler's message after a failed cgCreateProgram and is cleared at
    // the start of each create, so the pointer is only good until the listing next changes.
    return context ? context->listing.c_str() : nullptr;
}

CGprogram cgCreateProgram(CGcontext handle, CGenum programType, const char* source,
                          CGprofile profile, const char* entry, const char** args)
{
    Context* context = Runtime::ContextOf(handle);
    if (!context) {
        return nullptr;
    }
    // Only source text is accepted; any other program type is an invalid enumerant.
    if (programType != CG_SOURCE) {
        Runtime::SetError(CG_INVALID_ENUMERANT_ERROR);
        return nullptr;
    }
    if (!source) {
        Runtime::SetError(CG_NULL_POINTER_ERROR);
        return nullptr;
    }
    if (!Runtime::IsVertexProfile(profile) && !Runtime::IsPixelProfile(profile)) {
        Runtime::SetError(CG_UNKNOWN_PROFILE_ERROR);
        return nullptr;
    }
    std::vector<std::string> options;
    // args is an optional list ending in a null entry; a null args gives no options.
    for (const char** a = args; a && *a; ++a) {
        options.push_back(*a);
    }
    context->listing.clear();
    try {
        // The Program constructor does the compiling; a null entry becomes an empty name, and a
        // CompileError becomes the listing plus CG_COMPILER_ERROR with nothing registered.
        auto program = std::make_unique<Program>(source, entry ? entry : "",
                                                 Runtime::IsVertexProfile(profile), options,
                                                 profile);
        program->profile = profile;
        program->context = handle;
        // Ownership moves to the context before the program is registered, so p is the address the
        // context keeps.
        Program* p = context->Add(std::move(program));
        Runtime::Remember(p);
        return Runtime::HandleOf(p);
    } catch (const CompileError& error) {
        context->listing = error.what();
        Runtime::SetError(CG_COMPILER_ERROR);
        return nullptr;
    }
}

void cgDestroyProgram(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    if (!program) {
        return;
    }
    // The context is read before Forget, and Forget runs before Remove, so the hook runs while the
    // program is still held by its context.
    Context* context = reinterpret_cast<Context*>(program->context);
    Runtime::Forget(program);
    context->Remove(program);
}

CGbool cgIsProgram(CGprogram handle)
{
    return IsLive([handle] { return Runtime::ProgramOf(handle); });
}

CGcontext cgGetProgramContext(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    return program ? program->context : nullptr;
}

CGprofile cgGetProgramProfile(CGprogram handle)
{
    Program* program = Runtime::ProgramOf(handle);
    return program ? program->profile : CG_PROFILE_UNKNOWN;
}

CGparameter cgGetFirstParameter(CGprogram handle, CGenum nameSpace)
{
    Program* program = Runtime::ProgramOf(handle);
    if (!program) {
        return nullptr;
    }
    // Both namespaces answer the same list, the program's top-level parameters; any other value is
    // rejected.
    if (nameSpace != CG_PROGRAM && nameSpace != CG_GLOBAL) {
        Runtime::SetError(CG_INVALID_ENUMERANT_ERROR);
        return nullptr;
    }
    const auto& list = program->GetParameters();
    // A program without parameters answers null with no error set.
    return list.empty() ? nullptr : Runtime::HandleOf(list.front().get());
}

CGparameter cgGetNextParameter(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    // The end of a sibling chain answers null with no error set.
    return p && p->next ? Runtime::HandleOf(p->next) : nullptr;
}

CGparameter cgGetNamedParameter(CGprogram handle, const char* name)
{
    Program* program = Runtime::ProgramOf(handle);
    // A null name answers null without setting an error; an invalid program has already set one.
    if (!program || !name) {
        return nullptr;
    }
    Parameter* p = program->FindParameter(name);
    return p ? Runtime::HandleOf(p) : nullptr;
}

CGparameter cgGetFirstStructParameter(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    if (!p) {
        return nullptr;
    }
    // Non-struct parameters, arrays of structs included, have no members and set
    // CG_INVALID_PARAMETER_ERROR.
    if (p->members.empty()) {
        Runtime::SetError(CG_INVALID_PARAMETER_ERROR);
        return nullptr;
    }
    return Runtime::HandleOf(p->members.front().get());
}

CGbool cgIsParameter(CGparameter handle)
{
    return IsLive([handle] { return Runtime::ParameterOf(handle); });
}

CGbool cgIsParameterReferenced(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    // An invalid handle answers CG_FALSE with the handle error set.
    return p && p->referenced ? CG_TRUE : CG_FALSE;
}

CGenum cgGetParameterVariability(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    // CG_ERROR is returned only for an invalid handle, as with the direction query below.
    return p ? p->variability : CG_ERROR;
}

CGenum cgGetParameterDirection(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    return p ? p->direction : CG_ERROR;
}

const char* cgGetParameterName(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    return p ? p->name.c_str() : nullptr;
}

const char* cgGetParameterSemantic(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    return p ? p->semantic.c_str() : nullptr;
}

CGtype cgGetParameterType(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    return p ? p->typeCode : CG_UNKNOWN_TYPE;
}

CGprogram cgGetParameterProgram(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    return p ? Runtime::HandleOf(p->program) : nullptr;
}

int cgGetArrayDimension(CGparameter handle)
{
    Parameter* p = Runtime::ParameterOf(handle);
    if (!p) {
        return 0;
    }
    if (!p->type.IsArray()) {
        Runtime::SetError(CG_ARRAY_PARAM_ERROR);
        return 0;
    }
    return int(p->type.arrayDims.size());
}

int cgGetArraySize(CGparameter handle, int dimension)
{
    Parameter* p = Runtime::ParameterOf(handle);
    if (!p) {
        return 0;
    }
    if (!p->type.IsArray()) {
        Runtime::SetError(CG_ARRAY_PARAM_ERROR);
        return 0;
    }
    // Dimension 0 is the outermost size, in the order arrayDims keeps them.
    if (dimension < 0 || dimension >= int(p->type.arrayDims.size())) {
        Runtime::SetError(CG_OUT_OF_ARRAY_BOUNDS_ERROR);
        return 0;
    }
    return p->type.arrayDims[size_t(dimension)];
}

CGparameter cgGetArrayParameter(CGparameter handle, int index)
{
    Parameter* p = Runtime::ParameterOf(handle);
    if (!p) {
        return nullptr;
    }
    if (!p->type.IsArray()) {
        Runtime::SetError(CG_ARRAY_PARAM_ERROR);
        return nullptr;
    }
    // index is flat over all dimensions: for a 2x3 array, index 4 is the element Reflection named
    // [1][1].
    if (index < 0 || index >= int(p->elements.size())) {
        Runtime::SetError(CG_OUT_OF_ARRAY_BOUNDS_ERROR);
        return nullptr;
    }
    return Runtime::HandleOf(p->elements[size_t(index)].get());
}

CGerror cgGetError(void)
{
    return Runtime::TakeError();
}

const char* cgGetErrorString(CGerror error)
{
    for (const auto& e : Errors) {
        if (e.error == error) {
            return e.text;
        }
    }
    return "Unknown error.";
}

const char* cgGetTypeString(CGtype type)
{
    // Built names share one static string, so the next call that builds a name overwrites the text
    // behind an earlier pointer.
    static std::string text;
    switch (type) {
    case CG_STRUCT: return "struct";
    case CG_ARRAY: return "array";
    case CG_SAMPLER1D: return "sampler1D";
    case CG_SAMPLER2D: return "sampler2D";
    case CG_SAMPLER3D: return "sampler3D";
    case CG_SAMPLERRECT: return "samplerRECT";
    case CG_SAMPLERCUBE: return "samplerCUBE";
    default: break;
    }
    static const struct { int base; const char* name; } Families[] = {
        {CG_HALF, "half"}, {CG_FLOAT, "float"}, {CG_FIXED, "fixed"}, {CG_INT, "int"},
        {CG_BOOL, "bool"}};
    // Finds a family whose scalar code lies at most 19 below type. Offsets 1-3 are vectors 2-4 and
    // offsets 4-19 are matrices: offset 9 gives (9-4)/4+1 = 2 rows and (9-4)%4+1 = 2 cols,
    // "float2x2".
    for (const auto& f : Families) {
        const int offset = int(type) - f.base;
        if (offset < 0 || offset >= 20) {
            continue;
        }
        text = f.name;
        if (offset >= 1 && offset <= 3) {
            text += std::to_string(offset + 1);
        } else if (offset >= 4) {
            text += std::to_string((offset - 4) / 4 + 1) + "x" + std::to_string((offset - 4) % 4 + 1);
        }
        return text.c_str();
    }
    return "unknown";
}

const char* cgGetProfileString(CGprofile profile)
{
    // Returns the static name from Profiles, so the pointer needs no freeing and never changes.
    for (const auto& p : Profiles) {
        if (p.profile == profile) {
            return p.name;
        }
    }
    return "unknown";
}

CGprofile cgGetProfile(const char* profileString)
{
    for (const auto& p : Profiles) {
        // A null string matches nothing and answers CG_PROFILE_UNKNOWN.
        if (profileString && std::string(profileString) == p.name) {
            return p.profile;
        }
    }
    return CG_PROFILE_UNKNOWN;
}

} // extern "C"
