/*
 * Fake scene objects that tests assemble into graphs by hand, with public fields that tests set
 * before a walk and inspect after it. TestGroup visits its children in order and culls itself
 * against a frustum when it has a box. Its hidden state stops the walk from reaching the children.
 * DrawablePose holds the pose for the transform group, the drawable and the camera. TestDrawable
 * adds itself to the sorter and later submits each of its compiled objects. It records the world
 * matrix at both steps, so tests can see what the frame passed down. IsTestLight lets a Sorter
 * tell test lights from other drawables.
 */
#pragma once
// Small scene objects for the walk, culler and universe tests: a group, a transform group, a
// drawable leaf and a camera, each recording what the frame asked of it.

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/ILeaf.h"
#include "Orrel/Dag/ISceneVisitor.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/VariableSet.h"

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

namespace DagTest {

using Vl::Core::Math::Box;
using Vl::Core::Math::Frustum;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;
using namespace Vl::Orrel::Dag;

// A default-constructed matrix with its translation set to (x, y, z).
inline Matrix4x4<float> Translation(float x, float y, float z)
{
    Matrix4x4<float> m;
    m.SetTranslation(x, y, z);
    return m;
}

inline Vector3<float> TranslationOf(const Matrix4x4<float>& m)
{
    // Reads elements 12, 13 and 14 of the flat data as x, y and z.
    return {m.Data()[12], m.Data()[13], m.Data()[14]};
}

// A group: children in order, a box of its own (none by default), culled away when disabled or
// when the box lies wholly behind a frustum plane.
class TestGroup : public virtual IGroup {
public:
    explicit TestGroup(std::string name = "group") : name(std::move(name)) {}

    // Visits each child in insertion order with the same visitor and answers the child count; the
    // group does not visit itself here.
    int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) override
    {
        for (auto& child : children) {
            boost::intrusive_ptr<ISceneGraphObject> object = child;
            visitor->Visit(object);
        }
        return int(children.size());
    }
    bool IsVisible() override { return visible; }
    void SetVisible(bool flag) override { visible = flag; }
    // Counts each call so tests can see whether a walk asked for bounds; the same box is answered
    // for any type and matrix.
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override
    {
        ++boundsCalls;
        return box;
    }
    // Bounds exist only for types 1 and 2, and only once a test sets hasBox.
    bool HasBounds(int type) override { return hasBox && (type == 1 || type == 2); }
    void Cull(const Frustum<float>& frustum, const Matrix4x4<float>& world) override
    {
        ++cullCalls;
        // A disabled group, or one whose box lies outside, is hidden and returns before its
        // children, so they keep the visibility they had.
        if (!enabled || (hasBox && Outside(frustum))) {
            visible = false;
            return;
        }
        // Otherwise the group turns visible and passes the same frustum and world matrix to every
        // child.
        visible = true;
        for (auto& child : children) {
            child->Cull(frustum, world);
        }
    }
    void SetParent(boost::intrusive_ptr<IGroup>& group) override { parent = group; }
    boost::intrusive_ptr<IGroup>& GetParent() override { return parent; }
    void AddChild(boost::intrusive_ptr<INode>& child) override { children.push_back(child); }
    boost::intrusive_ptr<INode>& GetChild(int index) override { return children[std::size_t(index)]; }
    int GetChildCount() override { return int(children.size()); }
    // Removing and replacing children by index do nothing in this fake.
    void RemoveChild(int) override {}
    void SetChild(boost::intrusive_ptr<INode>&, int) override {}
    void RemoveAllChildren() override { children.clear(); }
    void SetEnabled(bool flag) override { enabled = flag; }

    // Appends and answers the child.
    template <class T>
    T* Add(T* child)
    {
        // The children vector takes a reference, so the returned raw pointer stays valid while the
        // group holds the child.
        children.push_back(boost::intrusive_ptr<INode>(child));
        return child;
    }

    std::string name;
    std::vector<boost::intrusive_ptr<INode>> children;
    boost::intrusive_ptr<IGroup> parent;
    bool visible = true;
    bool enabled = true;
    bool hasBox = false;
    Box<float> box;
    int boundsCalls = 0;
    int cullCalls = 0;

private:
    // True only when all eight corners lie behind one single plane; a box with corners behind
    // different planes counts as inside.
    bool Outside(const Frustum<float>& frustum) const
    {
        for (const auto& plane : frustum.planes) {
            Vector3<float> corners[8];
            box.GetCorners(corners);
            bool allBehind = true;
            for (const auto& corner : corners) {
                // Strictly below zero, so a corner on the plane keeps the box inside.
                allBehind = allBehind && plane.Distance(corner) < 0.0f;
            }
            if (allBehind) {
                return true;
            }
        }
        return false;
    }
};

// The parts of IDrawable that the fakes do not use.
class DrawablePose : public virtual IDrawable {
public:
    const Vector3<float>& GetPosition() override { return position; }
    const Quaternion<float>& GetRotation() override { return rotation; }
    const Vector3<float>& GetDirection() override { return direction; }
    const Matrix4x4<float>& GetTransform() override { return transform; }
    void SetPosition(const Vector3<float>& p) override { position = p; }
    void SetRotation(const Quaternion<float>& q) override { rotation = q; }
    void SetDirection(const Vector3<float>& d) override { direction = d; }
    void SetTransform(const Matrix4x4<float>& m) override { transform = m; }
    // Both vertex lists answer the same vector, which nothing fills.
    const std::vector<Vector3<float>>& GetTriangleVertices() override { return none; }
    const std::vector<Vector3<float>>& GetVertices() override { return none; }
    bool Pick(int, int) override { return false; }

    Vector3<float> position;
    Quaternion<float> rotation;
    // The direction starts at +z, while position and rotation start at their defaults.
    Vector3<float> direction{0.0f, 0.0f, 1.0f};
    Matrix4x4<float> transform;
    std::vector<Vector3<float>> none;
};

// A transform group: a group whose drawable pose is its local transform.
class TestTransformGroup : public TestGroup, public DrawablePose {
public:
    explicit TestTransformGroup(const Matrix4x4<float>& local, std::string name = "transform")
        : TestGroup(std::move(name))
    {
        // The local matrix becomes the pose's transform; the group composes nothing with a parent
        // here.
        transform = local;
    }
    // Not auxiliary, yet Render and AddToSorter do nothing, so only the group's children ever
    // reach the sorter.
    bool IsAuxiliary() override { return false; }
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>&) override {}
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                     const Matrix4x4<float>&) override {}
};

// A drawable leaf: enters itself in the sorter, and when asked to render submits its compiled
// objects with a fresh per-instance set. Records the matrices of both.
class TestDrawable : public virtual ILeaf, public DrawablePose {
public:
    explicit TestDrawable(std::string name = "drawable", bool light = false)
        : name(std::move(name)), light(light) {}
    // Like the other constructor, but placed at a given position.
    TestDrawable(std::string name, const Vector3<float>& at, bool light = false)
        : name(std::move(name)), light(light)
    {
        position = at;
    }

    // A leaf: it visits nothing and reports no children.
    int Accept(boost::intrusive_ptr<ISceneVisitor>&) override { return 0; }
    bool IsVisible() override { return visible; }
    void SetVisible(bool flag) override { visible = flag; }
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override { return box; }
    bool HasBounds(int) override { return false; }
    // Ignores the frustum: every cull leaves the drawable visible.
    void Cull(const Frustum<float>&, const Matrix4x4<float>&) override { visible = true; }
    void SetParent(boost::intrusive_ptr<IGroup>& group) override { parent = group; }
    boost::intrusive_ptr<IGroup>& GetParent() override { return parent; }

    // A drawable built as a light is auxiliary, and IsTestLight also reports it as a light.
    bool IsAuxiliary() override { return light; }
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket, const Matrix4x4<float>& world) override
    {
        // The world matrix is recorded before any submit, even when the drawable has no compiled
        // objects.
        rendered.push_back(world);
        // Wraps this in an intrusive_ptr, which adds to the count the object itself keeps.
        boost::intrusive_ptr<IDrawable> self(this);
        for (auto& compiled : compiledObjects) {
            // Each compiled object gets its own new set, so values written during one submit are
            // not seen by the next.
            auto set = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
            compiled->Submit(bucket, self, camera, sorter, set);
        }
    }
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>& sorter,
                     const Matrix4x4<float>& world) override
    {
        // Records the world matrix, then enters the drawable in the sorter under that same matrix.
        entered.push_back(world);
        boost::intrusive_ptr<IDrawable> self(this);
        sorter->Add(self, world);
    }

    std::string name;
    bool light = false;
    bool visible = true;
    Box<float> box;
    boost::intrusive_ptr<IGroup> parent;
    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>> compiledObjects;
    std::vector<Matrix4x4<float>> entered;  // AddToSorter matrices
    std::vector<Matrix4x4<float>> rendered; // Render matrices
};

// The light test of sorters holding test drawables.
inline bool IsTestLight(IDrawable& drawable)
{
    // The cast fails for cameras, transform groups and any other drawable, so only a TestDrawable
    // built as a light counts.
    auto* test = dynamic_cast<TestDrawable*>(&drawable);
    return test != nullptr && test->light;
}

// A camera at a position with a frustum chosen by the test (planes zero: nothing is culled).
class TestCamera : public virtual ILeaf, public virtual ICamera, public DrawablePose {
public:
    // At the origin unless a position is given.
    explicit TestCamera(const Vector3<float>& at = {}) { position = at; }

    int Accept(boost::intrusive_ptr<ISceneVisitor>&) override { return 0; }
    // Always visible, and Cull does nothing, so the camera is never culled.
    bool IsVisible() override { return true; }
    void SetVisible(bool) override {}
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override { return box; }
    bool HasBounds(int) override { return false; }
    void Cull(const Frustum<float>&, const Matrix4x4<float>&) override {}
    void SetParent(boost::intrusive_ptr<IGroup>&) override {}
    boost::intrusive_ptr<IGroup>& GetParent() override { return parent; }
    // Auxiliary, and both Render and AddToSorter do nothing: the camera never enters the sorter.
    bool IsAuxiliary() override { return true; }
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>&) override {}
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                     const Matrix4x4<float>&) override {}

    const Frustum<float>& GetFrustumPlanes() override { return frustum; }
    // Both projections are read from the frustum member, so a test sets them there.
    const Matrix4x4<float>& GetProjection() override { return frustum.projection; }
    const Matrix4x4<float>& GetProjectionInfinite() override { return frustum.infiniteProjection; }
    // Records each size in call order, so tests can check what the frame passed.
    void SetViewportSize(int width, int height) override { viewports.emplace_back(width, height); }
    void Update() override {}
    void SetDistance(float d) override { distance = d; }
    float GetDistance() override { return distance; }
    const Vector3<float>& GetLookAt() override { return lookAt; }
    // Stays null unless a test sets it.
    boost::intrusive_ptr<IDrawable>& GetTarget() override { return target; }
    // The camera-control handlers ignore their events.
    void OnRotateY(const Vl::Core::Engine::Identifier&, boost::any&) override {}
    void OnRotateX(const Vl::Core::Engine::Identifier&, boost::any&) override {}
    void OnSetDistance(const Vl::Core::Engine::Identifier&, boost::any&) override {}
    void OnAddDistance(const Vl::Core::Engine::Identifier&, boost::any&) override {}

    Frustum<float> frustum;
    Box<float> box;
    boost::intrusive_ptr<IGroup> parent;
    float distance = 0.0f;
    Vector3<float> lookAt;
    boost::intrusive_ptr<IDrawable> target;
    std::vector<std::pair<int, int>> viewports;
};

} // namespace DagTest
