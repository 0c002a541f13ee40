#pragma once
// Fakes for the mesh and particle-system tests: a shader actor whose one technique binds a
// compiled object with real buffers on the device, an art asset resource whose sets the test
// chooses, and a resource that is not an art asset.

#include "Orrel/Art/Asset.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Data/IResource.h"
#include "Core/Engine/Actor.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Rendering {
class IPrimitiveBuffer;
class IVertexBuffer;
} // namespace Vl::Orrel::Rendering

namespace MeshFakes {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Shader::VariableSet;

// What a compiled object saw. "Submit" records the drawable's GetTransform at that moment;
// "Apply" what the per-instance set held then (it is reused, so its content is copied here).
struct Event {
    std::string what; // "Submit", "Apply" or "Draw"
    int tag = 0;      // the tag of the shader that compiled the object
    const VariableSet* set = nullptr;
    Matrix4x4<float> world;            // "WorldMatrix" of the set
    Matrix4x4<float> drawableTransform; // Submit only
    bool lit = false;                   // the set holds "LightPosition0"
    Vector4<float> lightPosition;
};

// Every event of every fake compiled object, in order; tests clear it.
std::vector<Event>& Events();
// Every set a fake technique bound, in order.
std::vector<boost::shared_ptr<VariableSet>>& BoundSets();

// Submits like the shader library's objects (nearest light's values into the set, then the
// bucket); draws its primitives when it has buffers.
class FakeCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    FakeCompiled(int tag, boost::shared_ptr<VariableSet>& set,
                 boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
    ~FakeCompiled() override;

    int GetSortKey() const override { return 0; }
    void Apply(boost::shared_ptr<VariableSet>& perInstance) override;
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::shared_ptr<VariableSet>& perInstance) override;
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    int tag;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer> vertices;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer> primitives;
};

class FakeTechnique : public Vl::Orrel::Shader::ITechnique {
public:
    explicit FakeTechnique(int tag) : tag(tag) {}
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetRequirements() const override
    {
        return requirements;
    }
    bool IsSupported(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>&) override { return true; }
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
    Bind(boost::shared_ptr<VariableSet>& set,
         boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override;

    int tag;
    std::vector<Vl::Orrel::Shader::VariableDesc> requirements;
};

// A shader actor with one fake technique; its compiled objects carry its tag.
class FakeShader : public Vl::Core::Engine::Actor, public Vl::Orrel::Shader::IShader {
public:
    VL_TYPE_DECLARATION(FakeShader)
    FakeShader() = default;
    FakeShader(const char* id, int tag);
    const Vl::Core::Reflection::IType& GetType() const override;

    const std::string& GetDescription() const override { return description; }
    const std::vector<Vl::Orrel::Shader::VariableDesc>& GetRequirements() const override
    {
        return requirements;
    }
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ITechnique>>&
    GetTechniques() const override
    {
        return techniques;
    }

    std::string description = "Fake shader";
    std::vector<Vl::Orrel::Shader::VariableDesc> requirements;
    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ITechnique>> techniques;
};

class FakeShader::FakeShaderType
    : public Vl::Core::Reflection::ClassType<FakeShader, Vl::Core::Engine::Actor> {
public:
    FakeShaderType() { AddInterface<Vl::Orrel::Shader::IShader>(); }
};

// An art asset read from files ending in ".fakeart": loading hands out AssetSets().
class FakeAsset : public Vl::Orrel::Art::Asset {
public:
    VL_TYPE_DECLARATION(FakeAsset)
    const Vl::Core::Reflection::IType& GetType() const override;
    const std::vector<std::string>& GetExtensions() const override;
    void Load() override;
};

class FakeAsset::FakeAssetType : public Vl::Core::Reflection::ClassType<FakeAsset> {
public:
    FakeAssetType() { AddInterface<Vl::Core::Data::IResource>(); }
};

// The sets every FakeAsset loads.
std::vector<boost::shared_ptr<VariableSet>>& AssetSets();

// A resource of files ending in ".notart" that is not an art asset.
class NotArt : public Vl::Core::Reflection::Object, public Vl::Core::Data::IResource {
public:
    VL_TYPE_DECLARATION(NotArt)
    const Vl::Core::Reflection::IType& GetType() const override;
    const std::vector<std::string>& GetExtensions() const override;
    int GetSize() const override { return 0; }
    void Create(const std::string&) override {}
    void Load() override {}
    void Unload() override {}
};

class NotArt::NotArtType : public Vl::Core::Reflection::ClassType<NotArt> {
public:
    NotArtType() { AddInterface<Vl::Core::Data::IResource>(); }
};

// A material's set: "MaterialName" (unless empty), "VertexPosition" and "TriangleList".
boost::shared_ptr<VariableSet> MakeSet(const std::string& material,
                                       const std::vector<Vector3<float>>& positions,
                                       const std::vector<unsigned>& indices);

} // namespace MeshFakes
