/*
 * Shader-combiner technique: it is supported only when every combined shader has a supported
 * technique, and Bind compiles the first supported technique of each shader against the same set,
 * then wraps the results in a CombinerCompiled. A busy flag, set for the length of IsSupported and
 * Bind, keeps a combiner that reaches itself through its own shaders from recursing.
 */
#include "Orrel/Shader/Shaders/CombinerTechnique.h"

#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Shaders/CombinerCompiled.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Exception.h"

using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::ITechnique;

namespace {

// Marks the technique busy for one call.
class BusyScope {
public:
    // The flag is set in the constructor and cleared in the destructor, so it is cleared on every
    // exit, including a throw from a nested Bind.
    explicit BusyScope(bool& busy) : mBusy(busy) { mBusy = true; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { mBusy = false; }

private:
    bool& mBusy;
};

} // namespace

std::vector<Vl::Orrel::Shader::VariableDesc>
CombinedRequirements(const std::vector<boost::intrusive_ptr<IShader>>& shaders)
{
    std::vector<Vl::Orrel::Shader::VariableDesc> combined;
    for (const auto& shader : shaders) {
        const std::vector<Vl::Orrel::Shader::VariableDesc>& requirements = shader->GetRequirements();
        // Each shader's list is inserted at the front, so the last shader's requirements end up
        // first; duplicates are kept.
        combined.insert(combined.begin(), requirements.begin(), requirements.end());
    }
    return combined;
}

CombinerTechnique::CombinerTechnique(const std::vector<boost::intrusive_ptr<IShader>>& shaders)
    : mShaders(shaders)
{
}

const std::vector<Vl::Orrel::Shader::VariableDesc>& CombinerTechnique::GetRequirements() const
{
    // The list is rebuilt on every call, so it follows any change in the shaders' requirements;
    // the stored copy only keeps the returned reference valid.
    mRequirements = CombinedRequirements(mShaders);
    return mRequirements;
}

bool CombinerTechnique::IsSupported(boost::intrusive_ptr<IDevice>& device)
{
    // A nested query from inside this technique's own check answers unsupported, which makes the
    // outer check fail.
    if (mBusy) {
        return false;
    }
    BusyScope scope(mBusy);
    for (const auto& shader : mShaders) {
        if (!FindSupported(*shader, device)) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr const char* CombinerSource = "Orrel\\Shader\\Shaders\\ShaderCombiner";

} // namespace

boost::intrusive_ptr<ICompiled>
CombinerTechnique::Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
                        boost::intrusive_ptr<IDevice>& device)
{
    if (mBusy) {
        VL_THROW_AT(CombinerSource, 147, "Unable to compile shader technique for shader combiner.");
    }
    BusyScope scope(mBusy);
    std::vector<boost::intrusive_ptr<ICompiled>> compiled;
    for (const auto& shader : mShaders) {
        boost::intrusive_ptr<ITechnique> technique = FindSupported(*shader, device);
        if (!technique) {
            VL_THROW_AT(CombinerSource, 147,
                        "Unable to compile shader technique for shader combiner.");
        }
        compiled.push_back(technique->Bind(set, device));
    }
    return new CombinerCompiled(std::move(compiled));
}

boost::intrusive_ptr<ITechnique> CombinerTechnique::FindSupported(IShader& shader,
                                                                  boost::intrusive_ptr<IDevice>& device)
{
    for (const auto& technique : shader.GetTechniques()) {
        // The first supported technique in the shader's own order wins, and Bind compiles that
        // same technique.
        if (technique->IsSupported(device)) {
            return technique;
        }
    }
    return nullptr;
}
