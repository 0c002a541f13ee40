#pragma once
// A leaf that draws a cloud of particles entirely through its shader: one particle position array
// compiled once, drawn with the per-frame matrices, camera and time values.

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Leaf.h"
#include "Orrel/Dag/Leafs/PerInstanceSet.h"

#include <vector>

namespace Vl::Orrel::Shader {
class ICompiled;
class IShader;
} // namespace Vl::Orrel::Shader

namespace Vl::Orrel::Dag::Leafs {

// Configuration keys: "DefaultShader" (actor offering IShader that draws the particles; required),
// "HasAge" false and "MaxAge" 1.0 (stored and answered, read by nothing else), "MaxParticles"
// 100 (elements of the "VertexPosition" array, all zero; 0 or more). Plus the Leaf's "Parent".
//
// The system keeps no particle state: how particles look and move is its shader's business. It
// is drawn with its own transform (identity unless set through the pose operations) placed by
// the groups it hangs under. Only an active system enters the sorter.
class VL_DAG_API ParticleSystem : public Leaf, public virtual IDrawable {
public:
    VL_TYPE_DECLARATION(ParticleSystem)

    ParticleSystem();
    ~ParticleSystem() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Leaf::Configure, then (reload false) compiles the particle set once with the shader.
    // Throws, naming the system, when "DefaultShader" finds no shader, when "MaxParticles" is
    // negative, when no rendering device is current, or when "MaxParticles" exceeds the
    // device's vertex limit (checked before anything is allocated).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The actor's activity flag.
    virtual bool GetActive();
    virtual void SetActive(bool active);

    // --- IDrawable
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // Moves the system and rebuilds the transform looking along the direction.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    // The transform becomes the rotation alone, which puts the system at the origin.
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    // Rebuilds the transform looking along the direction (up (0, 1, 0)).
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    // The whole pose from the matrix.
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    // Empty: particles have no geometry of their own.
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    bool IsAuxiliary() override;
    // Fills the one frame set with the system's own transform times `world` and submits
    // the compiled object with it; nothing before the system is configured.
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Enters the system with `world` when the actor is active.
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    bool Pick(int x, int y) override;

    const boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>& GetCompiled() const
    {
        return mCompiled;
    }

private:
    void ApplyDirection();

    Vl::Core::Engine::Identifier mDefaultShaderId;
    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> mDefaultShader;
    boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> mCompiled;
    PerInstanceSet mFrameSet;
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Quaternion<float> mRotation;
    Vl::Core::Math::Vector3<float> mDirection;
    Vl::Core::Math::Matrix4x4<float> mTransform;
    std::vector<Vl::Core::Math::Vector3<float>> mVertices;
    bool mHasAge = false;
    float mMaxAge = 1.0f;
    int mMaxParticles = 100;
};

} // namespace Vl::Orrel::Dag::Leafs
