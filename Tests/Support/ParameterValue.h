#pragma once
// A program parameter value as the recording device copies it at call time.

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/ParameterDesc.h"

#include <boost/intrusive_ptr.hpp>
#include <cstddef>
#include <vector>

namespace Vl::TestSupport {

struct ParameterValue {
    int type = -1; // ParameterType of the copy; -1 when nothing was copied
    int count = 0; // elements copied
    // The copied values, flattened: 1 float per Float, 4 per Float4, 16 per Float4x4 element.
    std::vector<float> floats;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> texture; // for Texture parameters

    bool IsEmpty() const { return type < 0; }
    float GetFloat(std::size_t i = 0) const { return floats.at(i); }
    Vl::Core::Math::Vector4<float> GetVector(std::size_t i = 0) const
    {
        return {floats.at(4 * i), floats.at(4 * i + 1), floats.at(4 * i + 2), floats.at(4 * i + 3)};
    }
    Vl::Core::Math::Matrix4x4<float> GetMatrix(std::size_t i = 0) const
    {
        Vl::Core::Math::Matrix4x4<float> result;
        for (std::size_t k = 0; k < 16; ++k) {
            result.m[k] = floats.at(16 * i + k);
        }
        return result;
    }
};

} // namespace Vl::TestSupport
