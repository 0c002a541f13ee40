#pragma once
// The actor that renders one scene: binds the rendering device, owns the scene roots, cameras,
// render passes and the objects of a frame, and renders a frame on every update.

#include "Orrel/Dag/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Rendering {
class IDevice;
}
namespace Vl::Orrel::Gui {
class IDevice2d;
}

namespace Vl::Orrel::Dag {
class Bucket;
class Culler;
class IChainLink;
class Sorter;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Dag::Universes {

// Configuration keys, in order: "Device" (actor offering IDevice), "Device2d" (actor offering
// IDevice2d), "Width" 640, "Height" 480, "Depth" 24, "Stencil" 8, "Windowed" true, "ClearColor"
// (1, 1, 1, 1), "MultiSample" 0, "TextureLod" 0.
//
// A universe whose "Device" names no actor offering IDevice stays inert: updates return at once
// and nothing is logged. A universe that binds a device makes it the current device
// (GetCurrentDevice); nothing clears that again.
class VL_DAG_API Universe : public Vl::Core::Engine::Actor, public IUniverse {
public:
    VL_TYPE_DECLARATION(Universe)

    // The defaults above, one empty pass list, no device objects.
    Universe();
    Universe(const Universe&) = delete;
    Universe& operator=(const Universe&) = delete;
    ~Universe() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Binds the device (DeviceChanged), then makes the render visitor (DoEnter, DoRender), the
    // ray visitor (no function) and the chain link they share. Only the first when reload is false.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Renders one frame (nothing without a bound device); seconds takes no part.
    void Update(float seconds) override;

    // Finds the "Device" actor's IDevice, initialises it with the back-buffer description and
    // the main window, makes it current and creates the bucket, culler and sorter on it.
    // Exceptions of the device (Initialize, queries for the culler) pass through.
    void DeviceChanged();

    // --- IUniverse
    void AddRoot(boost::intrusive_ptr<INode>& root) override;
    int GetRootCount() override;
    boost::intrusive_ptr<INode>& GetRoot(int index) override;
    void SetRoot(boost::intrusive_ptr<INode>& root, int index) override;
    void RemoveRoot(int index) override;
    void Visit(boost::intrusive_ptr<ISceneVisitor>& visitor) override;
    void AddCamera(boost::intrusive_ptr<ICamera>& camera) override;
    // Clears sorter and bucket, walks the roots from the camera, lets the culler fill the bucket,
    // clears the device in pass 0 and draws the bucket, then the marker boxes kept during the
    // pass. Nothing without a bound device. Called from inside a submission of a running pass,
    // it does not clear (the caller clears the target it chose) and leaves the culler's memory
    // of the running pass as it found it.
    void RenderPass(boost::intrusive_ptr<ICamera>& camera, int pass) override;
    int GetCurrentPass() override;
    int GetPassCount() override;
    // Appends empty lists or erases lists so that there is one per pass. Throws
    // Vl::Core::Debug::Exception for a negative count.
    void SetPassCount(int count) override;
    void ClearPassLists() override;
    // Both throw Vl::Core::Debug::Exception for a pass not below the pass count.
    void ClearPassList(int pass) override;
    void SetPassList(int pass, const std::set<std::string>& names) override;
    const std::vector<Vl::Core::Math::Vector3<float>>&
    RayQuery(const Vl::Core::Math::Vector3<float>& origin,
             const Vl::Core::Math::Vector3<float>& direction) override;

    // --- What the universe holds (null until configured or bound).
    const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& GetDevice() const { return mDevice; }
    const boost::intrusive_ptr<Vl::Orrel::Gui::IDevice2d>& GetDevice2d() const { return mDevice2d; }
    // The 2D device is looked up once per process, by the first update with a device. This
    // forgets that lookup, so that the next such update looks again (a host that builds its
    // scene anew, or a test that starts from a fresh process state).
    static void ForgetDevice2dLookup();
    const boost::intrusive_ptr<Bucket>& GetBucket() const { return mBucket; }
    const boost::intrusive_ptr<Culler>& GetCuller() const { return mCuller; }
    const boost::intrusive_ptr<Sorter>& GetSorter() const { return mSorter; }
    const boost::intrusive_ptr<ISceneVisitor>& GetRenderVisitor() const { return mRenderVisitor; }
    const boost::intrusive_ptr<ISceneVisitor>& GetRayVisitor() const { return mRayVisitor; }
    const boost::intrusive_ptr<IChainLink>& GetChainLink() const { return mChainLink; }
    const std::vector<boost::intrusive_ptr<ICamera>>& GetCameras() const { return mCameras; }
    const std::vector<std::set<std::string>>& GetPassLists() const { return mPassLists; }

private:
    // After a 2D-device lookup that found none: warns (log code 2) when "Device2d" names an
    // actor that is no 2D device, or when it names none while the scene holds a 2D device.
    void WarnOverlayNotDrawn() const;

    // Properties.
    Vl::Core::Engine::Identifier mDeviceId;
    Vl::Core::Engine::Identifier mDevice2dId;
    int mWidth = 640;
    int mHeight = 480;
    int mDepth = 24;
    int mStencil = 8;
    bool mWindowed = true;
    Vl::Core::Math::Vector4<float> mClearColor{1.0f, 1.0f, 1.0f, 1.0f};
    int mMultiSample = 0;
    int mTextureLod = 0;

    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    boost::intrusive_ptr<Vl::Orrel::Gui::IDevice2d> mDevice2d;
    boost::intrusive_ptr<Culler> mCuller;
    boost::intrusive_ptr<Sorter> mSorter;
    boost::intrusive_ptr<Bucket> mBucket;
    std::vector<boost::intrusive_ptr<INode>> mRoots;
    boost::intrusive_ptr<ISceneVisitor> mRenderVisitor;
    boost::intrusive_ptr<ISceneVisitor> mRayVisitor;
    boost::intrusive_ptr<IChainLink> mChainLink;
    std::vector<boost::intrusive_ptr<ICamera>> mCameras;
    // Whether the first frame without a camera has been reported.
    bool mToldNoCamera = false;
    int mPassCount = 0;
    int mCurrentPass = 0;
    // RenderPass calls running, more than one while a submission renders a nested pass.
    int mOpenPasses = 0;
    // Always exactly one list per pass.
    std::vector<std::set<std::string>> mPassLists;
};

} // namespace Vl::Orrel::Dag::Universes
