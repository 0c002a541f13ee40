/*
 * Fakes record, into one process-wide event list, each Apply, Submit and Draw that a fake compiled
 * object receives, copying the per-instance set's world matrix and first light position at that
 * moment. A FakeShader holds one FakeTechnique, whose Bind appends the set to BoundSets() and
 * returns a FakeCompiled carrying the shader's tag. Submit records, writes the nearest light into
 * the set, then adds itself to the bucket; Draw records, then draws when buffers exist. FakeAsset
 * loads whatever AssetSets() holds, and MakeSet builds such sets.
 */
#include "Dag/Leafs/MeshFakes.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"

#include <boost/make_shared.hpp>

namespace MeshFakes {

namespace {

// Only names the call; world, drawableTransform, lit and lightPosition keep their defaults until
// ReadSet or the caller fills them.
Event MakeEvent(const char* what, int tag, const VariableSet* set)
{
    Event event;
    event.what = what;
    event.tag = tag;
    event.set = set;
    return event;
}

// Copies values out rather than keeping them, since the same set is refilled for other instances
// and frames; an absent variable leaves the default, so lit stays false, and boost::any_cast
// throws bad_any_cast if element 0 holds another type.
void ReadSet(const VariableSet& set, Event& event)
{
    if (auto world = set.GetVariable("WorldMatrix")) {
        event.world = boost::any_cast<Matrix4x4<float>>(world->GetValue(0));
    }
    if (auto light = set.GetVariable("LightPosition0")) {
        event.lit = true;
        event.lightPosition = boost::any_cast<Vector4<float>>(light->GetValue(0));
    }
}

} // namespace

std::vector<Event>& Events()
{
    // A function-local static lives for the whole test process, so events pile up across tests
    // unless cleared, as MeshScene does on construction.
    static std::vector<Event> events;
    return events;
}

std::vector<boost::shared_ptr<VariableSet>>& BoundSets()
{
    static std::vector<boost::shared_ptr<VariableSet>> sets;
    return sets;
}

// MeshScene does not clear this one; tests that load art assign it before configuring a mesh.
std::vector<boost::shared_ptr<VariableSet>>& AssetSets()
{
    static std::vector<boost::shared_ptr<VariableSet>> sets;
    return sets;
}

FakeCompiled::FakeCompiled(int tag, boost::shared_ptr<VariableSet>& set,
                           boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
    : tag(tag)
{
    // Sets without a "TriangleList" leave both buffers null, so Draw records its event without
    // touching the device.
    if (set->Contains("TriangleList")) {
        vertices = Vl::Orrel::Shader::CreateVertexBuffer(set, device);
        primitives = Vl::Orrel::Shader::CreatePrimitiveBuffer(set, device, vertices);
    }
}

FakeCompiled::~FakeCompiled() = default;

void FakeCompiled::Apply(boost::shared_ptr<VariableSet>& perInstance)
{
    Event event = MakeEvent("Apply", tag, perInstance.get());
    ReadSet(*perInstance, event);
    Events().push_back(event);
}

void FakeCompiled::Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                          boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& drawable,
                          boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                          boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                          boost::shared_ptr<VariableSet>& perInstance)
{
    Event event = MakeEvent("Submit", tag, perInstance.get());
    // Read before GenerateLights below, so lit and lightPosition show what the reused set still
    // held, not this submit's light.
    ReadSet(*perInstance, event);
    event.drawableTransform = drawable->GetTransform();
    Events().push_back(event);

    Vl::Orrel::Shader::GenerateLights(sorter->GetNearestLights(drawable, 1), drawable, camera,
                                      perInstance);
    // Wrapping this adds a reference, so the bucket's entry shares ownership of the object.
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(this);
    bucket->Add(self, perInstance);
}

void FakeCompiled::Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    Events().push_back(MakeEvent("Draw", tag, nullptr));
    if (!vertices || !primitives) {
        return;
    }
    vertices->Activate();
    primitives->Activate();
    // One draw from primitive 0 over the buffer's count; the mesh tests expect 1 for the
    // three-index triangle and 2 for the six-index square.
    device->Draw(0, primitives->GetCount());
}

boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>
FakeTechnique::Bind(boost::shared_ptr<VariableSet>& set,
                    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
{
    BoundSets().push_back(set);
    return new FakeCompiled(tag, set, device);
}

FakeShader::FakeShaderType FakeShader::sFakeShaderType;

FakeShader::FakeShader(const char* id, int tag)
{
    SetId(id);
    // The one technique carries the shader's tag into every object it binds.
    techniques.push_back(new FakeTechnique(tag));
}

const Vl::Core::Reflection::IType& FakeShader::GetType() const
{
    return sFakeShaderType;
}

FakeAsset::FakeAssetType FakeAsset::sFakeAssetType;

const Vl::Core::Reflection::IType& FakeAsset::GetType() const
{
    return sFakeAssetType;
}

const std::vector<std::string>& FakeAsset::GetExtensions() const
{
    static const std::vector<std::string> extensions{"fakeart"};
    return extensions;
}

void FakeAsset::Load()
{
    // Reads AssetSets() at load time, so it must be filled before the asset loads.
    GetAsset() = AssetSets();
}

NotArt::NotArtType NotArt::sNotArtType;

const Vl::Core::Reflection::IType& NotArt::GetType() const
{
    return sNotArtType;
}

const std::vector<std::string>& NotArt::GetExtensions() const
{
    static const std::vector<std::string> extensions{"notart"};
    return extensions;
}

boost::shared_ptr<VariableSet> MakeSet(const std::string& material,
                                       const std::vector<Vector3<float>>& positions,
                                       const std::vector<unsigned>& indices)
{
    using Vl::Orrel::Shader::Variable;
    auto set = boost::make_shared<VariableSet>();
    // An empty material name leaves "MaterialName" out of the set.
    if (!material.empty()) {
        boost::intrusive_ptr<Variable<std::string>> name(new Variable<std::string>());
        name->SetDescription(Vl::Orrel::Shader::MaterialNameDesc());
        name->SetValue(0, boost::any(material));
        set->Add(name);
    }
    auto desc = Vl::Orrel::Shader::VertexPositionDesc();
    desc.Size = int(positions.size());
    boost::intrusive_ptr<Variable<Vector3<float>>> position(new Variable<Vector3<float>>());
    position->SetDescription(desc);
    position->Write(positions.data(), desc.Size);
    set->Add(position);
    desc = Vl::Orrel::Shader::TriangleListDesc();
    // Counts indices, not triangles: 6 for the square.
    desc.Size = int(indices.size());
    boost::intrusive_ptr<Variable<unsigned>> triangles(new Variable<unsigned>());
    triangles->SetDescription(desc);
    triangles->Write(indices.data(), desc.Size);
    set->Add(triangles);
    return set;
}

} // namespace MeshFakes
