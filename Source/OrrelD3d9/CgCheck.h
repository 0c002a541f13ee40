#pragma once
// The check that follows every call of the Cg runtime made by the program back end: failures are
// logged with code 2 under the back end's source name and never thrown.

namespace Vl::OrrelD3d9 {

inline constexpr const char* CgSource = "OrrelD3d9\\CgCompiler";

// Reads the Direct3D 9 layer's last result and the runtime's pending error (which it clears): a
// failed result is logged with the DirectX error text, an error as "CG Error: " and its text.
// Runs after every call of the runtime, core and layer alike.
void CheckCg(const char* function, int line);

} // namespace Vl::OrrelD3d9
