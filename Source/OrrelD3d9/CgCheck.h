#pragma once
// The check that follows every call of the Cg runtime made by the program back end: failures are
// logged with code 2 under the back end's source name and never thrown.

namespace Vl::OrrelD3d9 {

inline constexpr const char* CgSource = "OrrelD3d9\\CgCompiler";

// Logs the runtime's pending error ("CG Error: " and its text) and clears it. After a call of
// the Direct3D 9 layer (layerCall true) the layer's last result is logged too when it is a
// failure, with the DirectX error text. The layer's result is read only after layer calls: a core
// call does not change it, so reading it there would repeat an older call's failure.
void CheckCg(const char* function, int line, bool layerCall);

} // namespace Vl::OrrelD3d9
