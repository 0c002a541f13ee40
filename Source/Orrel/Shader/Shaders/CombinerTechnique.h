#pragma once
// The shader combiner's technique: binds a set to the first supported technique of every
// combined shader and gathers the results into a CombinerCompiled.

#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/ITechnique.h"

#include <vector>

// The concatenation of the shaders' requirement lists, each shader's list in front of those of
// the shaders before it (the last shader's requirements come first); duplicates stay.
std::vector<Vl::Orrel::Shader::VariableDesc>
CombinedRequirements(const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::IShader>>& shaders);

class CombinerTechnique : public Vl::Orrel::Shader::ITechnique {
public:
    explicit CombinerTechnique(const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::IShader>>& shaders);

    // The combined shaders' requirements as they stand now (CombinedRequirements): a combiner
    // listed here may have been configured after this technique was made.
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetRequirements() const override;
    // True when every combined shader has a technique the device supports (true for none).
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;
    // For each combined shader in order, Bind of its first supported technique on the same set
    // (no separate preparation); throws Vl::Core::Debug::Exception "Unable to compile shader
    // technique for shader combiner." when a shader has none. Combiners that list each other
    // are refused the same way instead of binding without end.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

private:
    // The first technique of the shader that the device supports, or null.
    boost::intrusive_ptr<Vl::Orrel::Shader::ITechnique>
    FindSupported(Vl::Orrel::Shader::IShader& shader,
                  boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::IShader>> mShaders;
    mutable std::vector<Vl::Orrel::Shader::VariableDesc> mRequirements;
    bool mBusy = false; // inside IsSupported or Bind: a nested call means a combiner cycle
};
