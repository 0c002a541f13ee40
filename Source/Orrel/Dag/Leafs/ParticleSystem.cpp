/*
 * Turns a shader actor into a drawable particle leaf. Configure resolves the shader and checks
 * MaxParticles against zero and against the current device's vertex limit. It then builds one
 * variable set holding a zeroed position array of that many elements and compiles it once. The
 * pose setters keep position, rotation, direction and transform in step, and rebuild the transform
 * from a look-at view when the position or direction changes. Render places that transform under
 * `world`, refills the single frame set and submits the compiled object; AddToSorter enters only
 * active systems.
 */
#include "Orrel/Dag/Leafs/ParticleSystem.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/make_shared.hpp>
#include <string>

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

// Up hint for the look-at in ApplyDirection; a direction along it makes LookAtMatrix take another
// axis.
const Vector3 SystemUp{0.0f, 1.0f, 0.0f};

} // namespace

class ParticleSystem::ParticleSystemType : public Vl::Core::Reflection::ClassType<ParticleSystem, Leaf> {
public:
    ParticleSystemType()
    {
        // The keys are bound straight to members; Configure checks DefaultShader and MaxParticles
        // after Leaf::Configure has run.
        AddProperty("DefaultShader", &ParticleSystem::mDefaultShaderId);
        AddProperty("HasAge", &ParticleSystem::mHasAge);
        AddProperty("MaxAge", &ParticleSystem::mMaxAge);
        AddProperty("MaxParticles", &ParticleSystem::mMaxParticles);
        AddInterface<IDrawable>();
    }
};

ParticleSystem::ParticleSystemType ParticleSystem::sParticleSystemType;

const Vl::Core::Reflection::IType& ParticleSystem::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sParticleSystemType;
}

// With the zero direction, a SetPosition before any SetDirection takes the fallback in
// ApplyDirection: up x 0 is zero, the look-at has no inverse, and only the translation row
// changes.
ParticleSystem::ParticleSystem() : mDirection(0.0f, 0.0f, 0.0f) {}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Leaf::Configure(chunk, reload);
    // A reload runs only Leaf::Configure; the compiled object and its position array from the
    // first configuration stay in use.
    if (reload) {
        return;
    }
    const std::string name = "Particle system '" + GetId().GetText() + "'";

    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> shader;
    // A null id skips the lookup, so the shader stays null and the throw below reports it.
    if (!mDefaultShaderId.IsNull()) {
        shader = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Shader::IShader>(
            Vl::Core::Engine::FindActor(mDefaultShaderId));
    }
    if (!shader) {
        VL_THROW(name + ": \"DefaultShader\" '" + mDefaultShaderId.GetText() +
                 "' names no actor offering a shader");
    }
    // Checked before desc.Size is set from it, so a negative count never sizes the array.
    if (mMaxParticles < 0) {
        VL_THROW(name + ": \"MaxParticles\" is " + std::to_string(mMaxParticles) +
                 "; it must be 0 or more");
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice();
    if (!device) {
        VL_THROW(name + ": no rendering device is current; configure the universe first");
    }
    // One vertex per particle, in one buffer: checked against the device before the positions
    // are allocated.
    const int limit = device->GetCaps().MaxVertexIndex;
    if (mMaxParticles > limit) {
        VL_THROW(name + ": \"MaxParticles\" is " + std::to_string(mMaxParticles) +
                 "; the device takes at most " + std::to_string(limit) + " vertices in one buffer");
    }

    Vl::Orrel::Shader::VariableDesc desc = Vl::Orrel::Shader::VertexPositionDesc();
    desc.Size = mMaxParticles;
    boost::intrusive_ptr<Vl::Orrel::Shader::Variable<Vector3>> positions(
        new Vl::Orrel::Shader::Variable<Vector3>());
    positions->SetDescription(desc);
    for (int i = 0; i < mMaxParticles; ++i) {
        positions->GetElements()[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set =
        boost::make_shared<Vl::Orrel::Shader::VariableSet>();
    set->Add(positions);

    // The members are assigned only after every check above has passed, so a throw leaves
    // mDefaultShader and mCompiled as they were.
    mDefaultShader = shader;
    mCompiled = Vl::Orrel::Shader::Compile(shader, set, device, 0, true);
}

bool ParticleSystem::GetActive()
{
    return IsActive();
}

void ParticleSystem::SetActive(bool active)
{
    Activate(active);
}

const Vector3& ParticleSystem::GetPosition()
{
    return mPosition;
}

const Vl::Core::Math::Quaternion<float>& ParticleSystem::GetRotation()
{
    return mRotation;
}

const Vector3& ParticleSystem::GetDirection()
{
    return mDirection;
}

const Matrix& ParticleSystem::GetTransform()
{
    return mTransform;
}

void ParticleSystem::ApplyDirection()
{
    // LookAtMatrix gives the world-to-view matrix, and inverting it yields the system's own pose,
    // with rows x, y, direction and position. Example: position (1, 2, 3) and direction (0, 0, 5)
    // give x = (1, 0, 0) and y = (0, 1, 0). The transform is then the identity rotation with
    // translation (1, 2, 3), and mDirection becomes (0, 0, 1).
    Matrix transform = LookAtMatrix(mPosition, mDirection, SystemUp);
    if (!InverseAffineChecked(transform)) {
        // A zero direction has no view: the rotation stays and only the position moves.
        mTransform(3, 0) = mPosition.x;
        mTransform(3, 1) = mPosition.y;
        mTransform(3, 2) = mPosition.z;
        return;
    }
    mTransform = transform;
    mDirection = RowOf(mTransform, 2);
    mRotation = QuaternionOfMatrix(mTransform);
}

void ParticleSystem::SetPosition(const Vector3& position)
{
    mPosition = position;
    ApplyDirection();
}

void ParticleSystem::SetRotation(const Vl::Core::Math::Quaternion<float>& rotation)
{
    mRotation = rotation;
    // Row 2 is the forward axis, so the direction follows the new rotation.
    mTransform.FromQuaternion(rotation);
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

void ParticleSystem::SetDirection(const Vector3& direction)
{
    mDirection = direction;
    ApplyDirection();
}

void ParticleSystem::SetTransform(const Matrix& transform)
{
    // The matrix is taken as given: any scale in its upper 3x3 part reaches the direction read
    // from row 2.
    mTransform = transform;
    mRotation = QuaternionOfMatrix(mTransform);
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

const std::vector<Vector3>& ParticleSystem::GetTriangleVertices()
{
    return mVertices;
}

const std::vector<Vector3>& ParticleSystem::GetVertices()
{
    return mVertices;
}

bool ParticleSystem::IsAuxiliary()
{
    return true;
}

void ParticleSystem::Render(boost::intrusive_ptr<ICamera>& camera,
                            boost::intrusive_ptr<Sorter>& sorter,
                            boost::intrusive_ptr<Bucket>& bucket, const Matrix& world)
{
    // mCompiled stays null until a non-reload Configure has succeeded.
    if (!mCompiled) {
        return;
    }
    // The system's own pose is placed by the groups above it, like any other leaf: without
    // `world` a system could only ever be drawn around the world origin.
    const Matrix placed = mTransform * world;
    boost::intrusive_ptr<IDrawable> self(this);
    // Fill comes first: it drops what the last submission added and writes the placed matrices and
    // the camera values that the compiled object reads during Submit. Every Render call reuses
    // this one set.
    mFrameSet.Fill(placed, camera, self);
    mCompiled->Submit(bucket, self, camera, sorter, mFrameSet.Get());
}

void ParticleSystem::AddToSorter(boost::intrusive_ptr<ICamera>&,
                                 boost::intrusive_ptr<Sorter>& sorter, const Matrix& world)
{
    // An inactive system, or a missing sorter, is not entered, so nothing is queued for it this
    // frame.
    if (!IsActive() || !sorter) {
        return;
    }
    boost::intrusive_ptr<IDrawable> self(this);
    sorter->Add(self, world);
}

bool ParticleSystem::Pick(int, int)
{
    return false;
}

} // namespace Vl::Orrel::Dag::Leafs
