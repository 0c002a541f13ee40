#pragma once
// One compiled Cg program as a program of the rendering contract: its exported uniform
// parameters, its vertex inputs, binding for drawing, parameter values and texture filtering.
// In the global namespace, as the engine's other compiled objects.

#include "Orrel/Rendering/IProgram.h"

#include "Cg/cg.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vl::OrrelD3d9 {
class CgContext;
}

class CgShader : public Vl::Orrel::Rendering::IProgram {
public:
    using ParameterDesc = Vl::Orrel::Rendering::ParameterDesc;
    using VertexElement = Vl::Orrel::Rendering::VertexElement;

    // Loads program (parameter shadowing on) and exports its parameters: uniform ones the code
    // uses, plus "BoneMatrix" even when unused, of type float, float4, float4x4 (also as arrays
    // of any dimension, counted over all of them) and the 1D, 2D, 3D and cube samplers, numbered
    // in Cg's order. context keeps the program's Cg context alive as long as this object.
    CgShader(CGprogram program, Type type, std::shared_ptr<Vl::OrrelD3d9::CgContext> context);
    ~CgShader() override;
    CgShader(const CgShader&) = delete;
    CgShader& operator=(const CgShader&) = delete;

    Type GetType() const override;
    const std::vector<VertexElement>& GetVertexElements() const override;
    // Always 1.
    int GetPassCount() const override;
    // Binds the program; the pass is not used.
    void Begin(int pass) override;
    void End() override;
    const std::map<std::string, ParameterDesc>& GetParameters() const override;
    void SetParameter(const std::string& name, boost::any& value) override;
    // The value's held type follows desc.type (another type throws boost::bad_any_cast). At most
    // the smaller of desc.count and the parameter's own count is read, so a caller that holds
    // fewer values than the parameter takes passes its own count. A descriptor whose index or
    // type does not match this program's parameter, and a null pointer, set nothing.
    void SetParameter(const ParameterDesc& desc, boost::any& value) override;
    void SetTextureFilter(const ParameterDesc& desc, Filter filter, bool mipmap) override;
    void SetTextureFilter(const std::string& name, Filter filter, bool mipmap) override;

    CGprogram GetProgram() const { return mProgram; }

private:
    // The program's own record of one exported parameter, by ParameterDesc::index.
    struct Handle {
        CGparameter parameter;
        int type;
        int count;
    };

    void Export();
    // Makes the program usable on its own device: that device takes the Cg layer over when
    // another holds it, and the program is loaded again when a change of the layer's device
    // since its last load dropped it. Failures are logged under function.
    void Ready(const char* function);
    // The handle of desc's index when it exists and has desc's type; null otherwise.
    const Handle* Find(const ParameterDesc& desc) const;

    std::shared_ptr<Vl::OrrelD3d9::CgContext> mContext;
    CGprogram mProgram;
    Type mType;
    std::vector<VertexElement> mInputs;
    std::map<std::string, ParameterDesc> mParameters;
    std::vector<Handle> mHandles;
    unsigned mLoadedAt = 0; // CgContext::GetDeviceChanges() when the program was last loaded
};
