#include "Orrel/Dag/Leafs/Mesh.h"

#include "Orrel/Art/Asset.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Dag/Universes/PassBoxes.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/CompileSubject.h"
#include "Orrel/Shader/GeometryUtility.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/Shaders/ShadowCasting.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Data/Chunk.h"
#include "Core/Data/ResourceManager.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <algorithm>

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;

constexpr int BoundsLast = 3;
constexpr int BoundsLocal = 4;
// How far beyond its own box a caster's shadow is taken to reach.
constexpr float ShadowReach = 10000.0f;
const Vl::Core::Math::Vector4<float> BoxColour{1.0f, 0.0f, 0.0f, 1.0f};

// The IShader of the actor named by the identifier; null for "Null", a missing actor or an actor
// without one.
boost::intrusive_ptr<IShader> FindShader(const Vl::Core::Engine::Identifier& id)
{
    if (id.IsNull()) {
        return nullptr;
    }
    return Vl::Core::Reflection::QueryInterfaceOf<IShader>(Vl::Core::Engine::FindActor(id));
}

// The set's material name: element 0 of its "MaterialName" variable. False when the set has
// none, or one without a text element (art data is not trusted to be well formed).
bool MaterialNameOf(const VariableSet& set, std::string& name)
{
    static const std::string variableName = Vl::Orrel::Shader::MaterialNameDesc().Name;
    boost::intrusive_ptr<Vl::Orrel::Shader::IVariable> variable = set.GetVariable(variableName);
    if (!variable || variable->GetDescription().Size < 1) {
        return false;
    }
    const boost::any value = variable->GetValue(0);
    const std::string* text = boost::any_cast<std::string>(&value);
    if (text == nullptr) {
        return false;
    }
    name = *text;
    return true;
}

bool IsEmpty(const Vl::Core::Math::Box<float>& box)
{
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// The state one render changes and a nested render (a submission may render a whole pass of
// its own, which can render this mesh again) must hand back: the rendering flag and, inside an
// outer render, the world matrix of the outer instance. Put back also when a submission throws.
class RenderState {
public:
    RenderState(bool& rendering, Matrix& world)
        : mRendering(rendering), mWorld(world), mWasRendering(rendering), mOuterWorld(world)
    {
        mRendering = true;
    }
    ~RenderState()
    {
        if (mWasRendering) {
            mWorld = mOuterWorld;
        }
        mRendering = mWasRendering;
    }
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

private:
    bool& mRendering;
    Matrix& mWorld;
    const bool mWasRendering;
    const Matrix mOuterWorld;
};

} // namespace

class Mesh::MeshType : public Vl::Core::Reflection::ClassType<Mesh, Leaf> {
public:
    MeshType()
    {
        AddProperty("Uri", &Mesh::mUri);
        AddProperty("DefaultShader", &Mesh::mDefaultShaderId);
        AddProperty("RenderBB", &Mesh::mRenderBox);
        AddProperty("BBScale", &Mesh::mBoxScale);
        AddInterface<IDrawable>();
        AddInterface<IAnimationController>();
    }
};

Mesh::MeshType Mesh::sMeshType;

const Vl::Core::Reflection::IType& Mesh::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sMeshType;
}

Mesh::Mesh() = default;

Mesh::~Mesh() = default;

void Mesh::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Leaf::Configure(chunk, reload);
    if (reload || mUri.IsNull()) {
        return;
    }
    Load(chunk);
}

void Mesh::Load(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk)
{
    const std::string& uri = mUri.GetText();
    mResourceId = Vl::Core::Data::GetResourceManager().GetResourceId(uri);
    boost::intrusive_ptr<Vl::Orrel::Art::Asset> asset =
        Vl::Core::Data::GetResource<Vl::Orrel::Art::Asset>(mResourceId);
    if (!asset) {
        VL_THROW("Mesh '" + GetId().GetText() + "': the resource '" + uri +
                 "' is not an art asset");
    }
    std::vector<boost::shared_ptr<VariableSet>> sets;
    for (const boost::shared_ptr<VariableSet>& set : asset->GetAsset()) {
        if (set) {
            sets.push_back(set);
        }
    }
    asset = nullptr; // the mesh keeps the sets it compiles, not the asset

    // Everything is built aside first, so a set that fails to compile leaves the mesh empty
    // rather than half loaded.
    const Vl::Core::Math::Box<float> localBox = Vl::Orrel::Shader::CalculateBoundingBox(sets);
    std::vector<Vector3> triangleVertices = Vl::Orrel::Shader::GenerateVectorList(sets);
    std::vector<Vector3> vertices = Vl::Orrel::Shader::GeneratePositionList(sets);

    boost::intrusive_ptr<IShader> defaultShader = FindShader(mDefaultShaderId);
    if (!defaultShader && !mDefaultShaderId.IsNull()) {
        VL_LOG(1, "Warning: Mesh '" + GetId().GetText() + "': \"DefaultShader\" '" +
                      mDefaultShaderId.GetText() + "' names no shader; what it does not assign "
                      "to a material's shader is not drawn");
    }
    const Vl::Core::Data::ChunkList materials =
        chunk ? chunk->GetChildren("Material") : Vl::Core::Data::ChunkList();

    std::vector<boost::intrusive_ptr<ICompiled>> compiled;
    auto compile = [&](boost::intrusive_ptr<IShader>& shader, boost::shared_ptr<VariableSet>& set) {
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice();
        if (!device) {
            VL_THROW("Mesh '" + GetId().GetText() + "' ('" + uri +
                     "'): no rendering device is current; configure the universe first");
        }
        const Vl::Orrel::Shader::CompileSubject subject("mesh '" + GetId().GetText() + "' ('" + uri + "')");
        boost::intrusive_ptr<ICompiled> object =
            Vl::Orrel::Shader::Compile(shader, set, device, 0, true);
        if (object) {
            compiled.push_back(object);
        }
    };

    std::vector<std::string> assetMaterials;
    for (boost::shared_ptr<VariableSet>& set : sets) {
        bool assigned = false;
        std::string material;
        if (MaterialNameOf(*set, material)) {
            assetMaterials.push_back(material);
            for (const boost::shared_ptr<Vl::Core::Data::Chunk>& entry : materials) {
                if (!entry || entry->GetAttribute("Name") != material) {
                    continue;
                }
                boost::intrusive_ptr<IShader> shader =
                    FindShader(Vl::Core::Engine::Identifier(entry->GetAttribute("Shader")));
                if (shader) {
                    compile(shader, set);
                    assigned = true;
                }
            }
        }
        if (!assigned && defaultShader) {
            compile(defaultShader, set);
        }
    }

    WarnUnknownMaterials(materials, assetMaterials, compiled.empty());

    LocalBox() = localBox;
    LocalBoxValid() = true;
    mTriangleVertices = std::move(triangleVertices);
    mVertices = std::move(vertices);
    mCompiled = std::move(compiled);
    mCastsShadows = std::any_of(mCompiled.begin(), mCompiled.end(), [](const auto& object) {
        return object && Vl::Orrel::Shader::Shaders::CastsShadows(*object);
    });
}

void Mesh::WarnUnknownMaterials(const std::vector<boost::shared_ptr<Vl::Core::Data::Chunk>>& materials,
                                const std::vector<std::string>& assetMaterials, bool nothingDrawn) const
{
    for (const boost::shared_ptr<Vl::Core::Data::Chunk>& entry : materials) {
        if (!entry) {
            continue;
        }
        const std::string name = entry->GetAttribute("Name");
        if (std::find(assetMaterials.begin(), assetMaterials.end(), name) != assetMaterials.end()) {
            continue;
        }
        std::string known;
        for (const std::string& material : assetMaterials) {
            if (known.find("'" + material + "'") == std::string::npos) {
                known += (known.empty() ? "'" : ", '") + material + "'";
            }
        }
        // A misspelt name leaves the material on the default shader, or undrawn without one.
        VL_LOG(nothingDrawn ? 2 : 1,
               "Warning: Mesh '" + GetId().GetText() + "': \"Material\" '" + name +
                   "' is no material of '" + mUri.GetText() + "' (its materials: " +
                   (known.empty() ? std::string("none") : known) + "), so its \"Shader\" is not used");
    }
}

void Mesh::Update(float)
{
    std::vector<Matrix>().swap(mInstances);
    mTransformCursor = 0;
    mInstanceIndex = 0;
}

bool Mesh::IsVisible()
{
    return true;
}

void Mesh::SetVisible(bool) {}

const Vl::Core::Math::Box<float>& Mesh::GetBounds(int boundsType, const Matrix& world)
{
    if (boundsType == BoundsLast) {
        return mWorldBox;
    }
    if (boundsType == BoundsLocal) {
        return LocalBox();
    }
    mWorld = world;
    const Vl::Core::Math::Box<float>& local = LocalBox();
    if (IsEmpty(local)) {
        // The empty box has corners at the largest floats; scaled or moved they would give an
        // infinite box. A mesh without art has no extent anywhere.
        mWorldBox = Vl::Core::Math::Box<float>();
        return mWorldBox;
    }
    const Vl::Core::Math::Box<float> scaled(
        local.min.x * mBoxScale.x, local.min.y * mBoxScale.y, local.min.z * mBoxScale.z,
        local.max.x * mBoxScale.x, local.max.y * mBoxScale.y, local.max.z * mBoxScale.z);
    // Transform takes all eight corners, so a negative scale (min above max) still works.
    mWorldBox = scaled.Transform(world);
    if (!mCastsShadows) {
        return mWorldBox;
    }
    // A caster's shadow falls away from its light, where the camera may look though it does
    // not see the caster: culled by its own box the caster would take its shadow along. Its
    // groups are culled by a box that reaches as far as such a shadow does.
    const Vector3 reach(ShadowReach, ShadowReach, ShadowReach);
    mCullBox = Vl::Core::Math::Box<float>(mWorldBox.min - reach, mWorldBox.max + reach);
    return mCullBox;
}

bool Mesh::HasBounds(int)
{
    return true;
}

const Matrix& Mesh::PoseMatrix() const
{
    if (mRendering || mInstances.empty()) {
        return mWorld;
    }
    return mInstances.front();
}

const Vector3& Mesh::GetPosition()
{
    mPosition = RowOf(PoseMatrix(), 3);
    return mPosition;
}

const Vl::Core::Math::Quaternion<float>& Mesh::GetRotation()
{
    mRotation = QuaternionOfMatrix(PoseMatrix());
    return mRotation;
}

const Vector3& Mesh::GetDirection()
{
    mDirection = RowOf(PoseMatrix(), 2);
    return mDirection;
}

const Matrix& Mesh::GetTransform()
{
    // During a render the instance being drawn is the one whose lights and light matrices the
    // compiled objects are working out; the culler renders nearest first, not in entry order.
    if (mRendering || mInstances.empty()) {
        return mWorld;
    }
    mWorld = mInstances[mTransformCursor % mInstances.size()];
    ++mTransformCursor;
    return mWorld;
}

void Mesh::SetPosition(const Vector3& position)
{
    mWorld(3, 0) = position.x;
    mWorld(3, 1) = position.y;
    mWorld(3, 2) = position.z;
}

void Mesh::SetRotation(const Vl::Core::Math::Quaternion<float>& rotation)
{
    mWorld = Matrix();
    mWorld.FromQuaternion(rotation);
}

void Mesh::SetDirection(const Vector3& direction)
{
    mWorld(2, 0) = direction.x;
    mWorld(2, 1) = direction.y;
    mWorld(2, 2) = direction.z;
}

void Mesh::SetTransform(const Matrix& transform)
{
    mWorld = transform;
}

const std::vector<Vector3>& Mesh::GetTriangleVertices()
{
    return mTriangleVertices;
}

const std::vector<Vector3>& Mesh::GetVertices()
{
    return mVertices;
}

bool Mesh::IsAuxiliary()
{
    return false;
}

void Mesh::Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                  boost::intrusive_ptr<Bucket>& bucket, const Matrix& world)
{
    RenderState state(mRendering, mWorld);
    const Matrix instanceWorld = world;
    mWorld = instanceWorld;

    // The slot is taken before anything is submitted: a render nested in a submission takes the
    // next one and cannot refill this instance's set. The set is held by a counted copy, as the
    // list of sets may grow during a nested render.
    const unsigned index = mInstanceIndex++;
    while (mInstanceSets.size() <= index) {
        mInstanceSets.emplace_back();
    }
    boost::intrusive_ptr<IDrawable> self(this);
    mInstanceSets[index].Fill(instanceWorld, camera, self);
    boost::shared_ptr<VariableSet> set = mInstanceSets[index].Get();
    for (std::size_t i = 0; i < mCompiled.size(); ++i) {
        // A nested pass before this submission may have moved the pose (its walk sets the
        // world matrix of every place of this mesh); each object sees the instance's own.
        mWorld = instanceWorld;
        boost::intrusive_ptr<ICompiled> compiled = mCompiled[i];
        compiled->Submit(bucket, self, camera, sorter, set);
    }
    mWorld = instanceWorld;

    if (mRenderBox && camera) {
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice();
        if (device) {
            const Matrix m = instanceWorld * camera->GetTransform() * camera->GetProjection();
            Vl::Orrel::Dag::Universes::DrawMarkerBox(LocalBox(), m, BoxColour, device, false);
        }
    }
}

void Mesh::AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>& sorter,
                       const Matrix& world)
{
    if (!sorter) {
        return;
    }
    boost::intrusive_ptr<IDrawable> self(this);
    sorter->Add(self, world);
    mInstances.push_back(world);
}

bool Mesh::Pick(int, int)
{
    return true;
}

bool Mesh::IsActive()
{
    return false;
}

const std::vector<std::string>& Mesh::GetTrackNames()
{
    return mTrackNames;
}

void Mesh::SetTrackParameter(const std::string&, float) {}

void Mesh::SetTrackSpeed(const std::string& track, float speed)
{
    for (boost::intrusive_ptr<IAnimationController>& controller : mControllers) {
        controller->SetTrackSpeed(track, speed);
    }
}

void Mesh::PlayTrack(const std::string& track, bool loop)
{
    for (boost::intrusive_ptr<IAnimationController>& controller : mControllers) {
        controller->PlayTrack(track, loop);
    }
}

void Mesh::StopTrack(const std::string& track)
{
    for (boost::intrusive_ptr<IAnimationController>& controller : mControllers) {
        controller->StopTrack(track);
    }
}

void Mesh::SetTrackTime(const std::string& track, float time)
{
    for (boost::intrusive_ptr<IAnimationController>& controller : mControllers) {
        controller->SetTrackTime(track, time);
    }
}

void Mesh::SetTrackVector(const std::string&, const Vector3&) {}

} // namespace Vl::Orrel::Dag::Leafs
