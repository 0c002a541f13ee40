#pragma once
// The leaf that puts art into the scene: an art asset compiled with shaders on the current
// device, drawn once for every place the mesh occupies in the graph.

#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Leaf.h"
#include "Orrel/Dag/Leafs/PerInstanceSet.h"

#include "Core/Io/Url.h"

#include <string>
#include <vector>

namespace Vl::Orrel::Shader {
class ICompiled;
class IShader;
} // namespace Vl::Orrel::Shader

namespace Vl::Orrel::Dag::Leafs {

// Configuration keys: "Uri" (the art asset; "Null" for none), "DefaultShader" (actor offering
// IShader, for every material no "Material" child assigns), "RenderBB" false (draw the local box
// as red lines at every render), "BBScale" (1, 1, 1) (per-axis factor on the local box before it
// is placed in the world, about the mesh's own origin). Plus the Leaf's "Parent".
// Child chunks "Material" with "Name" (a material) and "Shader" (actor offering IShader).
//
// Per frame: Update empties the instance list; the walk enters the mesh into the sorter once per
// place (AddToSorter); the culler calls Render once per sorter entry, and each render fills a
// per-instance set of its own, kept and reused in later frames.
class VL_DAG_API Mesh : public Leaf, public virtual IDrawable, public IAnimationController {
public:
    VL_TYPE_DECLARATION(Mesh)

    Mesh();
    ~Mesh() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Leaf::Configure, then (reload false) loads the asset and compiles every set of it once.
    // Throws "Unable to find resource." when the manager has no resource for the uri, and names
    // the mesh and uri when the resource is not an art asset or when a set is to be compiled
    // before any rendering device is current.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Starts a new frame: no instances yet, the per-instance sets are free for reuse.
    void Update(float seconds) override;

    // --- ISceneGraphObject
    // Always true: a mesh is never hidden.
    bool IsVisible() override;
    // Does nothing.
    void SetVisible(bool visible) override;
    // Kind 3: the world box last computed; kind 4: the local box (unscaled); other kinds make
    // `world` the current world matrix and compute the world box of the scaled local box.
    const Vl::Core::Math::Box<float>& GetBounds(int boundsType,
                                                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // True for every kind.
    bool HasBounds(int boundsType) override;

    // --- IDrawable
    // While the mesh renders an instance, the pose getters answer that instance's world matrix
    // (the compiled objects find the nearest light and build light matrices from them). Otherwise
    // position, rotation and direction come from the frame's first instance (the current world
    // matrix when there is none), and GetTransform answers the instances in turn.
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    // Outside a render: the instance at the cursor (cycling), copied into the current world
    // matrix; the cursor advances. Without instances: the current world matrix.
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // The setters change the current world matrix only; the next render or bounds step
    // overwrites it.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    // Three corners per triangle of the asset, in the mesh's own space.
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    // Every vertex position of the asset.
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    bool IsAuxiliary() override;
    // Fills the next per-instance set for `world` and submits every compiled object with it.
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    // Enters the mesh with `world` and notes the instance.
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    // True.
    bool Pick(int x, int y) override;

    // --- IAnimationController: the playback operations go to every controller of the list, in
    // order; the list starts empty and nothing fills it, so they have no effect by default.
    bool IsActive() override;
    const std::vector<std::string>& GetTrackNames() override;
    void SetTrackParameter(const std::string& track, float value) override;
    void SetTrackSpeed(const std::string& track, float speed) override;
    void PlayTrack(const std::string& track, bool loop) override;
    void StopTrack(const std::string& track) override;
    void SetTrackTime(const std::string& track, float time) override;
    void SetTrackVector(const std::string& track,
                        const Vl::Core::Math::Vector3<float>& vector) override;

    // The compiled objects, in the order compiled (for diagnostics and tests).
    const std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>>& GetCompiled() const
    {
        return mCompiled;
    }
    // How many per-instance sets exist (the most render calls any frame has needed so far).
    std::size_t GetPerInstanceSetCount() const { return mInstanceSets.size(); }
    const Vl::Core::Math::Box<float>& GetLocalBox() { return LocalBox(); }

private:
    void Load(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk);
    // Warns of every "Material" child whose "Name" is none of the asset's material names (log
    // code 2 when the mesh draws nothing, else 1).
    void WarnUnknownMaterials(const std::vector<boost::shared_ptr<Vl::Core::Data::Chunk>>& materials,
                              const std::vector<std::string>& assetMaterials,
                              bool nothingDrawn) const;
    // The matrix position, rotation and direction are read from.
    const Vl::Core::Math::Matrix4x4<float>& PoseMatrix() const;

    int mResourceId = -1;
    Vl::Core::Io::Url mUri;
    Vl::Core::Engine::Identifier mDefaultShaderId;
    std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>> mCompiled;
    std::vector<boost::intrusive_ptr<IAnimationController>> mControllers;
    std::vector<std::string> mTrackNames;
    Vl::Core::Math::Matrix4x4<float> mWorld;
    std::vector<Vl::Core::Math::Matrix4x4<float>> mInstances;
    unsigned mTransformCursor = 0;
    Vl::Core::Math::Box<float> mWorldBox;
    // The box its groups are culled by when a compiled object casts shadows (mCastsShadows):
    // the world box grown by the reach of a shadow.
    Vl::Core::Math::Box<float> mCullBox;
    bool mCastsShadows = false;
    std::vector<Vl::Core::Math::Vector3<float>> mTriangleVertices;
    std::vector<Vl::Core::Math::Vector3<float>> mVertices;
    bool mRenderBox = false;
    Vl::Core::Math::Vector3<float> mBoxScale{1.0f, 1.0f, 1.0f};
    std::vector<PerInstanceSet> mInstanceSets;
    unsigned mInstanceIndex = 0;
    // True while Render submits the compiled objects of one instance.
    bool mRendering = false;
    // Answers of the pose getters.
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Quaternion<float> mRotation;
    Vl::Core::Math::Vector3<float> mDirection;
};

} // namespace Vl::Orrel::Dag::Leafs
