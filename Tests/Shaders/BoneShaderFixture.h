#pragma once
// A universe on the recording device, the program actors "FP" and "VP" (the vertex program
// reads positions and has the palette parameter "BoneMatrix" of `paletteCount` vectors and the
// matrix "WorldViewProjectionMatrix") and helpers that configure bone-animated shaders over
// them, with "Track" children, as a configuration document would.

#include "Shaders/ShadersFixture.h"
#include "Shaders/SkinnedSets.h"

#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/IShader.h"

namespace ShadersTest {

inline Vl::Orrel::Rendering::ParameterDesc ParameterOf(const std::string& name, int type, int count = 1)
{
    Vl::Orrel::Rendering::ParameterDesc desc;
    desc.name = name;
    desc.type = type;
    desc.count = count;
    return desc;
}

struct BoneShaderFixture : ShadersFixture {
    static constexpr int PaletteCount = 6;

    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;

    BoneShaderFixture()
    {
        using Vl::Orrel::Rendering::ParameterType;
        MakeUniverse();
        Script("bones", {Element(DeclType::Float3, DeclUsage::Position)}, 1,
               {ParameterOf("BoneMatrix", ParameterType::Float4, PaletteCount),
                ParameterOf("WorldViewProjectionMatrix", ParameterType::Float4x4)});
        Script("plain", {Element(DeclType::Float3, DeclUsage::Position)}, 1, {});
        Script("fragment", {}, 1, {});
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// bones");
        MakeFileProgram("PlainVP", "CGVERTEX", "// plain");
    }

    // A chunk with one "Track" child per range.
    static boost::shared_ptr<Vl::Core::Data::Chunk>
    TrackChunk(const std::vector<Vl::Orrel::Shader::TrackParam>& ranges)
    {
        auto chunk = Vl::Core::Data::Chunk::Create("Shader");
        for (const auto& range : ranges) {
            auto child = Vl::Core::Data::Chunk::Create("Track");
            child->SetAttribute("Name", range.Name);
            child->SetAttribute("Start", std::to_string(range.Start));
            child->SetAttribute("End", std::to_string(range.End));
            chunk->Add(child);
        }
        return chunk;
    }

    // A configured shader of class S with the properties given and the ranges as "Track"
    // children.
    template <class S>
    static boost::intrusive_ptr<S> MakeBoneShader(const Properties& properties,
                                                  const std::vector<Vl::Orrel::Shader::TrackParam>& ranges)
    {
        boost::intrusive_ptr<S> shader(new S());
        SetProperties(*shader, properties);
        auto chunk = TrackChunk(ranges);
        shader->Configure(chunk, false);
        return shader;
    }

    // The skinned tetrahedron compiled by the shader, as the compiled class C (null when the
    // shader made no object or one of another class).
    template <class C, class S>
    boost::intrusive_ptr<C> CompileSkinnedWith(const boost::intrusive_ptr<S>& shader)
    {
        boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
        auto set = SkinnedSets::SkinnedTetrahedron();
        auto compiled = Vl::Orrel::Shader::Compile(asShader, set, deviceRef, 0, false);
        return boost::intrusive_ptr<C>(dynamic_cast<C*>(compiled.get()));
    }
};

} // namespace ShadersTest
