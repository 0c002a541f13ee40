#pragma once
// Handle bookkeeping of the runtime shared by the core calls (cg.h) and the Direct3D 9 layer:
// which handles are live, the last error, and notification when a program goes away.

#include "Cg/cg.h"

#include <functional>

namespace Cg {

class Context;
class Program;
struct Parameter;

namespace Runtime {

void SetError(CGerror error);
CGerror TakeError();

// The object behind a handle, or null (and the given error set) when the handle is not live.
Context* ContextOf(CGcontext handle);
Program* ProgramOf(CGprogram handle);
Parameter* ParameterOf(CGparameter handle);

CGprogram HandleOf(Program* program);
CGparameter HandleOf(Parameter* parameter);

// Called with every program just before it is destroyed (the Direct3D layer drops its state).
void SetProgramDestroyedHook(std::function<void(Program*)> hook);

bool IsVertexProfile(CGprofile profile);
bool IsPixelProfile(CGprofile profile);

} // namespace Runtime
} // namespace Cg

namespace Cg::Runtime {
// Bookkeeping used by the core calls.
void Remember(Program* program);
void Forget(Program* program);
void RememberContext(Context* context);
void ForgetContext(Context* context);
} // namespace Cg::Runtime
