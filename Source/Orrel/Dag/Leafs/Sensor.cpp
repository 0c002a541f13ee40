/*
 * Keeps an axis-aligned sensor box. Configure copies the configured Min and Max into the live box
 * and derives its eight corners and 36 triangle vertices from it. The bounds answer that live box
 * for every kind and ignore the matrix. Render draws nothing and the sorter never receives the
 * sensor; with RenderBB set, AddToSorter draws the box outline at once on the current device.
 * SetPosition and SetDirection move the box's min and max corners, while SetRotation and
 * SetTransform change only the pose fields.
 */
#include "Orrel/Dag/Leafs/Sensor.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Dag/Universes/PassBoxes.h"

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

const Vl::Core::Math::Vector4<float> OutlineColour{1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

class Sensor::SensorType : public Vl::Core::Reflection::ClassType<Sensor, Leaf> {
public:
    SensorType()
    {
        AddProperty("Position", &Sensor::mPosition);
        // Min and Max write mConfigured, not the live box, which takes them only at a non-reload
        // Configure. A value that is not a Vector3 makes any_cast throw boost::bad_any_cast.
        AddProperty(
            "Min", [](const Sensor& sensor) { return boost::any(sensor.mConfigured.min); },
            [](Sensor& sensor, const boost::any& value) {
                sensor.mConfigured.min = boost::any_cast<const Vector3&>(value);
            });
        AddProperty(
            "Max", [](const Sensor& sensor) { return boost::any(sensor.mConfigured.max); },
            [](Sensor& sensor, const boost::any& value) {
                sensor.mConfigured.max = boost::any_cast<const Vector3&>(value);
            });
        AddProperty("RenderBB", &Sensor::mRenderBox);
        AddInterface<IDrawable>();
    }
};

Sensor::SensorType Sensor::sSensorType;

const Vl::Core::Reflection::IType& Sensor::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sSensorType;
}

Sensor::Sensor() : mDirection(0.0f, 0.0f, 0.0f)
{
}

Sensor::~Sensor() = default;

void Sensor::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Leaf::Configure(chunk, reload);
    // Whatever mConfigured holds after a reload is not copied, so the live box, corners and
    // triangles keep their earlier values.
    if (reload) {
        return;
    }
    mBox = mConfigured;
    Vector3 corners[8];
    mBox.GetCorners(corners);
    mCorners.assign(corners, corners + 8);
    int indices[36];
    // Twelve triangles of three indices each, every index picking one of the eight corners; the
    // clear below keeps a second Configure from appending.
    Vl::Core::Math::Box<float>::GetTriangleIndices(indices);
    mTriangleVertices.clear();
    mTriangleVertices.reserve(36);
    for (int index : indices) {
        mTriangleVertices.push_back(corners[index]);
    }
}

bool Sensor::GetActive()
{
    return IsActive();
}

void Sensor::SetActive(bool active)
{
    Activate(active);
}

const Vl::Core::Math::Box<float>& Sensor::GetBounds(int, const Matrix&)
{
    return mBox;
}

bool Sensor::HasBounds(int)
{
    return true;
}

const Vector3& Sensor::GetPosition()
{
    return mPosition;
}

const Vl::Core::Math::Quaternion<float>& Sensor::GetRotation()
{
    return mRotation;
}

const Vector3& Sensor::GetDirection()
{
    return mDirection;
}

const Matrix& Sensor::GetTransform()
{
    return mTransform;
}

void Sensor::SetPosition(const Vector3& position)
{
    // Only the min corner moves; the corners and triangle vertices are not rebuilt. Example: a box
    // (0, 0, 0)-(2, 2, 2) and position (1, 1, 1) give bounds (1, 1, 1)-(2, 2, 2), while
    // GetVertices still answers the old corners.
    mPosition = position;
    mConfigured.min = position;
    mBox.min = position;
}

void Sensor::SetRotation(const Vl::Core::Math::Quaternion<float>& rotation)
{
    mRotation = rotation;
    mTransform.FromQuaternion(rotation);
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

void Sensor::SetDirection(const Vector3& direction)
{
    // The max corner takes the vector; mDirection is unchanged and keeps its last value from
    // SetRotation or SetTransform.
    mConfigured.max = direction;
    mBox.max = direction;
}

void Sensor::SetTransform(const Matrix& transform)
{
    mTransform = transform;
    mRotation = QuaternionOfMatrix(mTransform);
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

const std::vector<Vector3>& Sensor::GetTriangleVertices()
{
    return mTriangleVertices;
}

const std::vector<Vector3>& Sensor::GetVertices()
{
    return mCorners;
}

bool Sensor::IsAuxiliary()
{
    return true;
}

void Sensor::Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                    boost::intrusive_ptr<Bucket>&, const Matrix&)
{
}

void Sensor::AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>&,
                         const Matrix& world)
{
    if (!mRenderBox || !camera) {
        return;
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice();
    if (!device) {
        return;
    }
    // Row-vector order: world first, then the camera's view, then its projection.
    const Matrix m = world * camera->GetTransform() * camera->GetProjection();
    Vl::Orrel::Dag::Universes::DrawMarkerBox(mBox, m, OutlineColour, device, false);
}

bool Sensor::Pick(int, int)
{
    return false;
}

} // namespace Vl::Orrel::Dag::Leafs
