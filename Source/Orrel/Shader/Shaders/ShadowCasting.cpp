/*
 * Decides by dynamic type whether a compiled object casts shadows, and looks inside combiner
 * objects so that a combiner holding a shadow shader's part counts too.
 */
#include "Orrel/Shader/Shaders/ShadowCasting.h"

#include "Orrel/Shader/Shaders/CombinerCompiled.h"
#include "Orrel/Shader/Shaders/ShadowMapCompiled.h"
#include "Orrel/Shader/Shaders/ShadowVolumeCompiled.h"

namespace Vl::Orrel::Shader::Shaders {

bool CastsShadows(const Vl::Orrel::Shader::ICompiled& compiled)
{
    if (dynamic_cast<const ::ShadowVolumeCompiled*>(&compiled) != nullptr ||
        dynamic_cast<const ::ShadowMapCompiled*>(&compiled) != nullptr) {
        return true;
    }
    if (const auto* combined = dynamic_cast<const ::CombinerCompiled*>(&compiled)) {
        for (const auto& part : combined->GetCompiled()) {
            // Null parts are skipped, and the recursion also searches combiners nested inside
            // combiners.
            if (part && CastsShadows(*part)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace Vl::Orrel::Shader::Shaders
