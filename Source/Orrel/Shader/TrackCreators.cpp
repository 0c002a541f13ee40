// Entries 6 to 14 of the variable factory: the nine animation track classes, in the order of
// Orrel/Animation/TrackClasses.inc.

#include "Orrel/Shader/VariableFactory.h"

#include "Orrel/Animation/Track.h"

namespace Vl::Orrel::Shader {

void RegisterTrackCreators(VariableFactory& factory)
{
#define VL_TRACK(TranslationKind, RotationKind)                                                   \
    factory.Register<Animation::TrackOf<Vl::Core::Math::TranslationKind,                          \
                                        Vl::Core::Math::RotationKind>>();
#include "Orrel/Animation/TrackClasses.inc"
#undef VL_TRACK
}

} // namespace Vl::Orrel::Shader
