#pragma once
// A compiled vertex or fragment program made by IDevice::Compile(source, backend, errors).

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Rendering/VertexElement.h"

#include <boost/any.hpp>
#include <map>
#include <string>
#include <vector>

namespace Vl::Orrel::Rendering {

class IProgram : public Vl::Core::Reflection::IUnknown {
public:
    enum class Type { Vertex = 1, Fragment = 2 };
    enum class Filter {
        None = 1,       // nearest texel
        Bilinear = 2,   // linear
        Trilinear = 3,  // linear; the same sampling as Bilinear
        Anisotropic = 4
    };

    // Slot 0: Vertex or Fragment, from the back end it was compiled for.
    virtual Type GetType() const = 0;
    // Slot 1: a vertex program's input elements; empty for a fragment program.
    virtual const std::vector<VertexElement>& GetVertexElements() const = 0;
    // Slot 2: the passes the program needs.
    virtual int GetPassCount() const = 0;
    // Slot 3: binds the program for the following IDevice::Draw calls.
    virtual void Begin(int pass) = 0;
    // Slot 4: ends the pass.
    virtual void End() = 0;
    // Slot 5: the uniform parameters by name.
    virtual const std::map<std::string, ParameterDesc>& GetParameters() const = 0;
    // Slot 6: looks the name up in GetParameters and sets it as slot 7 does; a name the program
    // does not have changes nothing and does not throw.
    virtual void SetParameter(const std::string& name, boost::any& value) = 0;
    // Slot 7: sets a parameter from `count` values: the value holds a float* (Float), a
    // Vector4<float>* (Float4), a Matrix4x4<float>* (Float4x4), each pointing at the first of
    // count values, or an intrusive_ptr<ITexture> (Texture; null leaves the sampler as it was).
    // Another held type throws boost::bad_any_cast; more than 50 matrices throw
    // Vl::Core::Debug::Exception "Unable to set that many matrices to CG Shader, compile limit".
    virtual void SetParameter(const ParameterDesc& desc, boost::any& value) = 0;
    // Slot 8: minification and magnification filter of a Texture parameter, and mip filtering
    // of the same kind when mipmap is true (none when false); other parameters are ignored.
    virtual void SetTextureFilter(const ParameterDesc& desc, Filter filter, bool mipmap) = 0;
    // Slot 9: the same by name; names the program does not have are ignored.
    virtual void SetTextureFilter(const std::string& name, Filter filter, bool mipmap) = 0;
};

// The most matrices one Float4x4 parameter takes.
constexpr int MaxParameterMatrices = 50;

} // namespace Vl::Orrel::Rendering
