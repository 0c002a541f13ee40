#pragma once
// A physics body: puts one scene object into a physics universe as a kit collision model (and,
// unless static, a dynamics body) and copies the simulated pose to its target every frame.

#include "PhysicsKarma/Constraint.h"
#include "PhysicsKarma/IUniverse.h"

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/INode.h"
#include "Orrel/Dag/ITransformController.h"

#include "Core/Engine/Actor.h"
#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vl::PhysicsKarma {

// Configuration keys: "Universe", "Material", "Model" (shape source), "Target" (pose source at
// set-up and pose destination every frame), "Constraint" (optional), "Static" false, "Density" 1,
// "MassCenter" (0, 0, 0), "GeometryType" "Null" ("Box", "Sphere", "Cylinder", "ConvexMesh",
// "TriangleList" for static bodies only; "Null" becomes "TriangleList" when static, else "Box").
//
// A static triangle-list body watches its model: when the model's triangle corners differ from
// those it last read, it reads them again and the kit rebuilds the collision mesh, so a mesh
// whose data changes after set-up collides as it now stands. A change of the corner count is
// seen at once; the corners themselves are compared a slice of 4096 a frame, in turn, so that a
// large unchanged mesh costs next to nothing per frame.
//
// The target's world pose counts: the transform groups above it place the body (a floor inside
// a moved group collides where it is drawn), and a dynamic body's pose is written back in its
// parent's frame. The shape follows the scale the target is drawn with (its own and its
// parents'): a box, a convex hull and a triangle list by each axis; a sphere and a cylinder's
// round by the larger factor, with a code-2 warning naming the body when the scale is not
// uniform there. The drawn scale stays on the target as the body moves, and so does a mirror.
//
// The centre of mass is the shape's own (a box's, a sphere's or a cylinder's middle, a convex
// hull's centroid) unless "MassCenter" is given: then it lies there, in the body's frame.
//
// The kit works in the engine's axes with z negated: positions, forces and points cross by
// negating z, and poses by M x pose x M with M = diag(1, 1, -1, 1), so a pose written into the
// kit reads back unchanged. Numbers that are not finite or far too large are refused: at set-up
// and property set with an exception, per frame ("ApplyForce", "ApplyTorque", SyncFromTarget)
// with a code-2 log line. Messages: "ApplyForce", "ApplyTorque" (a Vector3<float>), "InsertModel" (Enable),
// "RemoveModel" (Disable).
class VL_PHYSICS_API Body : public Vl::Core::Engine::Actor,
                            public Vl::Orrel::Dag::ITransformController {
public:
    VL_TYPE_DECLARATION(Body)

    using PointArray = boost::shared_ptr<std::array<float, 3>[]>;

    Body();
    ~Body() override;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Copies the simulated pose (through the constraint, when bound) to the target; a static
    // triangle-list body instead reads its model's triangles again when they changed.
    void Update(float dt) override;
    void InitializeMessageMap() override;

    // The set-up: finds the actors, builds the geometry and the kit objects.
    virtual void ConvertGeometry();
    // The kit geometry from the model drawable's shape; throws when none can be made.
    virtual _McdGeometry* CreateGeometry(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& model,
                                         boost::intrusive_ptr<IUniverse>& universe);
    virtual PointArray& GetTriangleVertexArray() { return mTriangleVertices; }
    virtual PointArray& GetTriangleNormalArray() { return mTriangleNormals; }
    virtual int& GetTriangleVertexCount() { return mTriangleVertexCount; }
    virtual int& GetTriangleNormalCount() { return mTriangleNormalCount; }

    // --- ITransformController
    void SetTarget(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& target) override;
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& GetTarget() override;
    void ApplyForce(const Vl::Core::Math::Vector3<float>& force) override;
    void ApplyTorque(const Vl::Core::Math::Vector3<float>& torque) override;
    void Disable() override;
    void Enable() override;
    // Clears forces, keeps only the vertical motion and stops the spin.
    void Stop() override;
    // Moves the body to its target's pose, carried there over the coming step: the bodies it
    // meets on the way are pushed as by a moving body (a move further than its size is a jump).
    void SyncFromTarget() override;

    // The kit objects (null until set up) and state, for the plug-in's own use and checks.
    _McdModel* GetModel() const { return mModel; }
    MdtBodyID GetKitBody() const { return mBody; }
    _McdGeometry* GetGeometry() const { return mGeometry; }
    const float* GetFixedMatrix() const { return mFixedMatrix; }
    const PointArray& GetConvexPoints() const { return mConvexPoints; }
    int GetConvexPointCount() const { return mConvexPointCount; }
    bool IsEnabled() const { return mEnabled; }
    // Puts the body, when it has a constraint and moves with its target, at its pose held to the
    // constraint (upright but for its heading, within its limits); the simulation goes on from
    // there, without the speed out of the box at a limit it was put back to nor the spin about
    // the level axes. The frame update does it after the frame's step; the universe after each
    // earlier part of a step run in parts.
    void HoldToConstraint();
    // Hands the constraint's position limits to the kit body for the coming step and has it kept
    // upright, when the body is held to the constraint (as HoldToConstraint holds it), so that
    // the step itself keeps it from going past them or tipping, and what rests or pushes on it
    // at a limit is carried; else leaves the kit body unlimited and free to turn. The universe
    // does it before each step, as the limits may change.
    void TellConstraintLimits();

    // The property setters: a density outside (0, 1e6] and a centre-of-mass offset that is not
    // finite or exceeds 1e6 are refused with an exception naming the body.
    // Every property is read when the body is set up; once it is, a changed value (a "Static"
    // body left moving in the kit while its drawing stops, a density that would never weigh)
    // is refused and a code-2 line names the body and the property.
    void SetDensity(float density);
    void SetMassCenter(const Vl::Core::Math::Vector3<float>& centre);

private:
    _McdGeometry* CreateTriangleList(Vl::Orrel::Dag::IDrawable& model, McdFrameworkID framework,
                                     const float lowest[3], const float highest[3]);
    // Turns engine triangle corners into the kit's corner and normal arrays (z negated, each
    // triangle's winding reversed so it faces the same way in the mirrored frame).
    void ConvertTriangles(const std::vector<Vl::Core::Math::Vector3<float>>& corners);
    // Reads the model's triangles again when they changed since the last read.
    void RefreshTriangleList();
    // Whether the corners differ from those last read: their count, and the next slice.
    bool CornersChanged(const std::vector<Vl::Core::Math::Vector3<float>>& corners);
    static constexpr std::size_t CornersCheckedPerFrame = 4096;
    // Before "Not able to create geometry for physics-model!": a code-2 line naming the body and
    // why (the universe's geometry limit reached, a shape without volume, an unknown type).
    void TellNoGeometry(McdFrameworkID framework) const;
    // The factor a model point's z takes into the kit's body frame: the drawn scale, negated
    // for the kit's axes, and once more for a mirrored target.
    float KitZ() const;
    _McdGeometry* CreateConvexMesh(Vl::Orrel::Dag::IDrawable& model, McdFrameworkID framework);
    // Sets the kit body's orientation and position from a pose in the kit frame.
    void SetKitPose(const Vl::Core::Math::Matrix4x4<float>& kitPose);
    // The kit pose, orthonormalised, and held to the constraint when the body has one (the kit
    // body is put there too, with the motion the constraint takes back dropped).
    Vl::Core::Math::Matrix4x4<float> KitPose();
    // Drops from the kit body the motion a constraint took back in moving it from `simulated`
    // to `held` (kit-frame poses): on each axis whose position was put back to a limit, the
    // speed pointing out of the box there; and the spin about the level axes (x and z), as the
    // held pose is upright. Speeds along free axes and the spin about the vertical stay.
    void DropHeldMotion(const Vl::Core::Math::Matrix4x4<float>& simulated,
                        const Vl::Core::Math::Matrix4x4<float>& held);
    // A target pose that is not finite or lies too far out, at set-up: an exception naming the
    // body.
    [[noreturn]] void ThrowBadPose(const Vl::Core::Math::Matrix4x4<float>& pose) const;
    // A refused per-frame value: one code-2 line naming the body. Refuse logs and answers true
    // when the value is not finite or exceeds `largest`.
    void LogRefused(const char* what, const Vl::Core::Math::Vector3<float>& value,
                    const char* function, int line) const;
    bool Refuse(const char* what, const Vl::Core::Math::Vector3<float>& value, float largest,
                const char* function, int line) const;
    // Whether the property `key` may take a new value: always before set-up or when the value
    // stays; once set up a change is logged and refused.
    bool Changeable(const char* key, bool changed) const;
    // A code-2 warning naming the body and the universe's limit it went past (`what`).
    void TellLimit(const char* what, int limit) const;
    void SetUpStatic(IUniverse& universe);
    bool SetUpDynamic(IUniverse& universe);
    // The product of the transform groups above the target (identity without any): the frame
    // the target's own transform is given in.
    Vl::Core::Math::Matrix4x4<float> ParentWorld() const;
    // The target's pose in the world: its own transform in its parents' frame.
    Vl::Core::Math::Matrix4x4<float> TargetWorld() const;
    // Reads the scale the target is drawn with, and warns when a sphere or a cylinder cannot
    // follow it.
    void TakeScale();

    Vl::Core::Engine::Identifier mUniverseId;
    Vl::Core::Engine::Identifier mMaterialId;
    Vl::Core::Engine::Identifier mModelId;
    Vl::Core::Engine::Identifier mTargetId;
    Vl::Core::Engine::Identifier mConstraintId;
    bool mStatic = false;
    float mDensity = 1.0f;
    Vl::Core::Math::Vector3<float> mMassCenter;
    // Whether "MassCenter" was given: without it the body keeps the centre of mass the kit
    // found for its shape (a convex hull's own centroid, wherever its art has its origin).
    bool mMassCenterGiven = false;
    std::string mGeometryType = "Null";
    Vl::Core::Math::Box<float> mBounds;
    // The scale the target is drawn with (its world transform's row lengths, taken at set-up):
    // the shape is made at that size, and the pose written back carries it.
    Vl::Core::Math::Vector3<float> mScale{1.0f, 1.0f, 1.0f};
    // Whether the target is drawn mirrored (its world transform turns space inside out). The
    // kit turns bodies only: the mirror is kept as its third axis reversed, in the shape of a
    // hull or a triangle list and in the pose written back.
    bool mMirrored = false;

    // Kept so that the kit objects below outlive nothing they live in.
    boost::intrusive_ptr<IUniverse> mUniverse;
    _McdGeometry* mGeometry = nullptr;
    _McdModel* mModel = nullptr;
    MdtBodyID mBody = nullptr;
    McdSpaceID mSpace = nullptr;
    const float* mBodyTransform = nullptr;
    float* mFixedMatrix = nullptr;
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mTarget;
    // The target as a scene node (null when it is none), looked up for the target at that place
    // and of that type: the look-up walks the target's classes, and the pose is written every
    // frame.
    mutable const Vl::Orrel::Dag::IDrawable* mNodeOf = nullptr;
    mutable const std::type_info* mNodeType = nullptr;
    mutable Vl::Orrel::Dag::INode* mNode = nullptr;
    // The model of a static triangle-list body and the corners last read from it.
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mShape;
    std::vector<Vl::Core::Math::Vector3<float>> mReadCorners;
    std::size_t mNextCornerChecked = 0;
    boost::intrusive_ptr<Constraint> mConstraint;
    bool mEnabled = true;

    std::vector<Vl::Core::Math::Vector3<float>> mWorkingPoints;
    std::vector<Vl::Core::Math::Vector3<float>> mWorkingNormals;
    PointArray mTriangleVertices;
    int mTriangleVertexCount = 0;
    PointArray mTriangleNormals;
    int mTriangleNormalCount = 0;
    PointArray mConvexPoints;
    int mConvexPointCount = 0;
};

} // namespace Vl::PhysicsKarma

// Hands the kit every triangle of the triangle-list body that owns the pair's second model.
VL_PHYSICS_API int TriangleCallback(_McdModelPair* pair, _McdUserTriangle* triangles,
                                    float position[3], float radius, int maximum);
