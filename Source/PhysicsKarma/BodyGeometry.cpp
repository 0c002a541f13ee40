// The shape side of the physics body: the kit geometry built from the model drawable.

#include "PhysicsKarma/Body.h"

#include "Orrel/Dag/BoundsType.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace Vl::PhysicsKarma {

namespace {

using Vector3 = Vl::Core::Math::Vector3<float>;
static_assert(std::is_trivially_copyable_v<Vector3> && sizeof(Vector3) == 3 * sizeof(float),
              "corners are compared as plain memory");
const char* const ReportFile = "PhysicsKarma\\Body";

Body::PointArray ArrayOf(const std::vector<Vector3>& points)
{
    Body::PointArray array(new std::array<float, 3>[points.size()]);
    for (std::size_t i = 0; i < points.size(); ++i) {
        array[i] = {points[i].x, points[i].y, points[i].z};
    }
    return array;
}

// The thinnest a flat box or cylinder is made: a flat model (a floor quad) would give a shape
// of no thickness, which the kit's colliders let bodies fall through.
constexpr float ThinnestExtent = 0.02f;
// An extent is flat when it is under the thinnest and under this share of the largest one; a
// body that is merely small (a 1 cm die) keeps its size.
constexpr float FlatShare = 0.25f;

// The extent as the shape is made: raised to the thinnest when it is flat beside `largest`, or
// when the whole shape has no size at all.
float Solid(float extent, float largest)
{
    if (!(extent >= 0.0f) || extent >= ThinnestExtent) {
        return extent;
    }
    const bool flat = extent < FlatShare * largest;
    return flat || !(largest > 0.0f) ? ThinnestExtent : extent;
}

[[noreturn]] void ThrowAt(const std::string& message, const char* function, int line)
{
    throw Vl::Core::Debug::Exception(message, function, ReportFile, line);
}

} // namespace

_McdGeometry* Body::CreateGeometry(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& model,
                                   boost::intrusive_ptr<IUniverse>& universe)
{
    mBounds = model->GetBounds(Vl::Orrel::Dag::Local, Vl::Core::Math::Matrix4x4<float>());
    // The shape at the size the target is drawn with.
    const Vector3 m(mBounds.min.x * mScale.x, mBounds.min.y * mScale.y, mBounds.min.z * mScale.z);
    const Vector3 M(mBounds.max.x * mScale.x, mBounds.max.y * mScale.y, mBounds.max.z * mScale.z);
    float lowest[3] = {m.x, m.y, -m.z};
    float highest[3] = {M.x, M.y, -M.z};
    for (int a = 0; a < 3; ++a) {
        if (lowest[a] > highest[a]) {
            std::swap(lowest[a], highest[a]);
        }
    }
    if (mGeometryType == "Null") {
        mGeometryType = mStatic ? "TriangleList" : "Box";
    }
    McdFrameworkID framework = universe->GetCollisionFramework();
    const float dx = M.x - m.x;
    const float dy = M.y - m.y;
    const float dz = M.z - m.z;
    _McdGeometry* geometry = nullptr;
    if (mGeometryType == "TriangleList") {
        geometry = CreateTriangleList(*model, framework, lowest, highest);
    } else if (mGeometryType == "Box") {
        const float largest = std::max({dx, dy, dz});
        geometry = McdBoxCreate(framework, Solid(dx, largest), Solid(dy, largest),
                                Solid(dz, largest));
    } else if (mGeometryType == "Cylinder") {
        const float width = std::max(dx, dz);
        const float largest = std::max(width, dy);
        geometry =
            McdCylinderCreate(framework, Solid(width, largest) / 2.0f, Solid(dy, largest));
    } else if (mGeometryType == "Sphere") {
        const float largest = std::max({dx, dy, dz});
        geometry = McdSphereCreate(framework, Solid(largest, largest) / 2.0f);
    } else if (mGeometryType == "ConvexMesh") {
        geometry = CreateConvexMesh(*model, framework);
    }
    if (geometry == nullptr) {
        TellNoGeometry(framework);
        ThrowAt("Not able to create geometry for physics-model!", __PRETTY_FUNCTION__, 646);
    }
    return geometry;
}

void Body::TellNoGeometry(McdFrameworkID framework) const
{
    std::string why;
    const int limit = McdFrameworkGetGeometryLimit(framework);
    if (McdFrameworkGetGeometryCount(framework) >= limit) {
        why = "its universe holds at most " + std::to_string(limit) + " geometries";
    } else if (mGeometryType == "Box" || mGeometryType == "Sphere" ||
               mGeometryType == "Cylinder" || mGeometryType == "ConvexMesh") {
        why = "its model gives no " + mGeometryType + " with a volume";
    } else {
        why = "\"GeometryType\" '" + mGeometryType +
              "' is none of Box, Sphere, Cylinder, ConvexMesh, TriangleList";
    }
    Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                             "Physics body '" + GetId().GetText() + "' has no shape: " + why);
}

float Body::KitZ() const
{
    return mMirrored ? mScale.z : -mScale.z;
}

_McdGeometry* Body::CreateTriangleList(Vl::Orrel::Dag::IDrawable& model, McdFrameworkID framework,
                                       const float lowest[3], const float highest[3])
{
    if (!mStatic) {
        ThrowAt("Not allowed to use Trianglelists for non static geometry in physics",
                __PRETTY_FUNCTION__, 501);
    }
    const std::vector<Vector3>& corners = model.GetTriangleVertices();
    if (corners.size() % 3 != 0) {
        ThrowAt("Returned geometry is not aligned to 3", __PRETTY_FUNCTION__, 507);
    }
    ConvertTriangles(corners);
    mShape = &model;
    mReadCorners = corners;
    const int triangles = mTriangleVertexCount / 3;
    _McdGeometry* geometry =
        McdTriangleListCreate(framework, lowest, highest, triangles, &TriangleCallback);
    if (geometry != nullptr) {
        McdTriangleListSetTriangleMaxCount(geometry, triangles);
        McdGeometrySetUserData(geometry, this);
    }
    return geometry;
}

void Body::ConvertTriangles(const std::vector<Vector3>& corners)
{
    mWorkingPoints = corners;
    mWorkingNormals.clear();
    const float z = KitZ();
    for (std::size_t i = 0; i + 2 < mWorkingPoints.size(); i += 3) {
        for (std::size_t k = i; k < i + 3; ++k) {
            Vector3& p = mWorkingPoints[k];
            p = Vector3(p.x * mScale.x, p.y * mScale.y, p.z * z);
        }
        // z turned over reverses a triangle's winding; the mirror of a mirrored target turns
        // it back.
        if (!mMirrored) {
            std::swap(mWorkingPoints[i + 1], mWorkingPoints[i + 2]);
        }
        const Vector3& a = mWorkingPoints[i];
        const Vector3& b = mWorkingPoints[i + 1];
        const Vector3& c = mWorkingPoints[i + 2];
        const Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z);
        const Vector3 v(c.x - b.x, c.y - b.y, c.z - b.z);
        Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        if (squared != 0.0f) {
            const float length = std::sqrt(squared);
            n = Vector3(n.x / length, n.y / length, n.z / length);
        }
        mWorkingNormals.push_back(n);
    }
    mTriangleVertices = ArrayOf(mWorkingPoints);
    mTriangleVertexCount = static_cast<int>(mWorkingPoints.size());
    mTriangleNormals = ArrayOf(mWorkingNormals);
    mTriangleNormalCount = static_cast<int>(mWorkingNormals.size());
    mWorkingPoints.clear();
    mWorkingNormals.clear();
}

void Body::RefreshTriangleList()
{
    if (!mShape || mModel == nullptr || mGeometry == nullptr) {
        return;
    }
    const std::vector<Vector3>& corners = mShape->GetTriangleVertices();
    if (!CornersChanged(corners)) {
        return;
    }
    mReadCorners = corners;
    mNextCornerChecked = 0;
    if (corners.size() % 3 != 0) {
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                 "Physics body '" + GetId().GetText() + "': its model now has " +
                                     std::to_string(corners.size()) +
                                     " triangle corners, not a multiple of 3; the collision "
                                     "mesh stays as it was");
        return;
    }
    ConvertTriangles(corners);
    McdTriangleListSetTriangleMaxCount(mGeometry, mTriangleVertexCount / 3);
    // The kit asks the triangle callback again and rebuilds its mesh from the new corners.
    McdModelUpdate(mModel);
}

bool Body::CornersChanged(const std::vector<Vector3>& corners)
{
    if (corners.size() != mReadCorners.size()) {
        return true;
    }
    if (corners.empty()) {
        return false;
    }
    // One slice of the corners a frame, in turn, bit for bit (so that a corner that is not a
    // number does not count as a change every frame): an unchanged mesh of any size costs next
    // to nothing, and a change anywhere in it is found within a pass over the slices.
    const std::size_t count = corners.size();
    const std::size_t begin = mNextCornerChecked < count ? mNextCornerChecked : 0;
    const std::size_t length = std::min(CornersCheckedPerFrame, count - begin);
    mNextCornerChecked = begin + length < count ? begin + length : 0;
    return std::memcmp(corners.data() + begin, mReadCorners.data() + begin,
                       length * sizeof(Vector3)) != 0;
}

_McdGeometry* Body::CreateConvexMesh(Vl::Orrel::Dag::IDrawable& model, McdFrameworkID framework)
{
    mWorkingPoints = model.GetVertices();
    const float z = KitZ();
    for (Vector3& p : mWorkingPoints) {
        p = Vector3(p.x * mScale.x, p.y * mScale.y, p.z * z);
    }
    mConvexPoints = ArrayOf(mWorkingPoints);
    mConvexPointCount = static_cast<int>(mWorkingPoints.size());
    mWorkingPoints.clear();
    return McdConvexMeshCreateHull(
        framework, reinterpret_cast<const float (*)[3]>(mConvexPoints.get()), mConvexPointCount,
        1.0f);
}

} // namespace Vl::PhysicsKarma

int TriangleCallback(_McdModelPair* pair, _McdUserTriangle* triangles, float*, float, int maximum)
{
    using Vl::PhysicsKarma::Body;
    Body* body = nullptr;
    if (pair != nullptr && pair->model2 != nullptr) {
        body = static_cast<Body*>(McdGeometryGetUserData(McdModelGetGeometry(pair->model2)));
    }
    if (body == nullptr) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, "PhysicsKarma\\Body", 370,
                                 "Body in TriListCB not assigned!");
        return 0;
    }
    const Body::PointArray vertices = body->GetTriangleVertexArray();
    const Body::PointArray normals = body->GetTriangleNormalArray();
    const int count = body->GetTriangleVertexCount();
    // One or two corners give both warnings.
    if (count < 3) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, "PhysicsKarma\\Body", 244,
                                 "Warning: Geometry in TriListCB containing less then 3 "
                                 "vertices!");
    }
    if (count % 3 != 0) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, "PhysicsKarma\\Body", 246,
                                 "Warning: Geometry in TriListCB not aligned to 3!");
    }
    const int available = std::min(count / 3, body->GetTriangleNormalCount());
    int filled = 0;
    for (int i = 0; i < count / 3; ++i) {
        if (i >= maximum) {
            throw Vl::Core::Debug::Exception("To many triangles for callback function.",
                                             __PRETTY_FUNCTION__, "PhysicsKarma\\Body", 364);
        }
        if (i >= available) {
            // No normal for this triangle: the arrays disagree, so hand out no more.
            break;
        }
        _McdUserTriangle& t = triangles[i];
        t.vertices[0] = vertices[3 * i].data();
        t.vertices[1] = vertices[3 * i + 1].data();
        t.vertices[2] = vertices[3 * i + 2].data();
        t.normal = normals[i].data();
        t.flags = 31;
        ++filled;
    }
    return filled;
}
