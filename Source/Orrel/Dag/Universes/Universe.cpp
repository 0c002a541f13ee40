/*
 * Holds the universe's setup and scene bookkeeping: its reflection type, binding the device,
 * making the visitors, and the roots, cameras, pass lists and ray query. Configure binds the
 * device through DeviceChanged and then makes one ChainLink that the render and ray visitors
 * share, so both walks use the same camera, transform stack, ray and hits. Visit resets that link
 * before each root. SetPassCount keeps exactly one list per pass, so the pass checks follow the
 * pass count.
 */
#include "Orrel/Dag/Universes/Universe.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Culler.h"
#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/INode.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Ray.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Gui/IDevice2d.h"
#include "Orrel/Dag/visitors/ChainLink.h"
#include "Orrel/Dag/visitors/SceneVisitor.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Drawing/PixelFormat.h"
#include "Core/Engine/Framework.h"
#include "Core/Gui/Window.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <string>

namespace Vl::Orrel::Dag::Universes {

namespace {

// Handed to the device's Initialize by every DeviceChanged as the refresh rate; it is not a
// configuration key.
constexpr int RefreshRate = 60;

} // namespace

class Universe::UniverseType
    : public Vl::Core::Reflection::ClassType<Universe, Vl::Core::Engine::Actor> {
public:
    UniverseType()
    {
        AddProperty("Device", &Universe::mDeviceId);
        AddProperty("Device2d", &Universe::mDevice2dId);
        AddProperty("Width", &Universe::mWidth);
        AddProperty("Height", &Universe::mHeight);
        AddProperty("Depth", &Universe::mDepth);
        AddProperty("Stencil", &Universe::mStencil);
        AddProperty("Windowed", &Universe::mWindowed);
        AddProperty("ClearColor", &Universe::mClearColor);
        AddProperty("MultiSample", &Universe::mMultiSample);
        AddProperty("TextureLod", &Universe::mTextureLod);
        AddInterface<IUniverse>();
    }
};

Universe::UniverseType Universe::sUniverseType;

const Vl::Core::Reflection::IType& Universe::GetType() const
{
    // A scripted universe reports the script wrapper's type instead of sUniverseType.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sUniverseType;
}

Universe::Universe()
{
    // mPassCount starts at 0, so this takes the resize path and leaves one empty pass list.
    SetPassCount(1);
}

Universe::~Universe()
{
    // Releases in a fixed order that ends with the device, after the bucket and culler that
    // DeviceChanged made on it.
    mPassLists.clear();
    mCameras.clear();
    mRayVisitor = nullptr;
    mChainLink = nullptr;
    mRenderVisitor = nullptr;
    mRoots.clear();
    mBucket = nullptr;
    mSorter = nullptr;
    mCuller = nullptr;
    mDevice2d = nullptr;
    mDevice = nullptr;
}

void Universe::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // On reload only the base class sees the chunk: the device is not bound again, and the
    // visitors and chain link stay as they were made the first time.
    if (reload) {
        return;
    }
    DeviceChanged();

    // Made even when DeviceChanged found no device; Update and RenderPass still return at once,
    // because mDevice is null.
    mRenderVisitor = new Visitors::SceneVisitor();
    mRayVisitor = new Visitors::SceneVisitor();
    mChainLink = new Visitors::ChainLink();
    // One chain link for both visitors: the ray and hits of RayQuery and the camera and transform
    // stack of the render walk live in the same object.
    mRenderVisitor->SetChainLink(mChainLink);
    mRayVisitor->SetChainLink(mChainLink);
    // DoEnter is added before DoRender; the ray visitor gets no function here.
    mRenderVisitor->AddFunction(
        mChainLink, [](boost::intrusive_ptr<IChainLink> link,
                       boost::intrusive_ptr<ISceneGraphObject> object) { return link->DoEnter(object); });
    mRenderVisitor->AddFunction(
        mChainLink, [](boost::intrusive_ptr<IChainLink> link,
                       boost::intrusive_ptr<ISceneGraphObject> object) { return link->DoRender(object); });
}

void Universe::DeviceChanged()
{
    mDevice = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Rendering::IDevice>(
        Vl::Core::Engine::FindActor(mDeviceId));
    // Without a device the bucket, culler and sorter stay as they were (null on the first
    // configure), and no device becomes current.
    if (!mDevice) {
        return;
    }
    SetCurrentDevice(mDevice);

    const Vl::Core::Gui::WinHandle window =
        Vl::Core::Engine::GetFramework().GetMainWindow().GetHandle();

    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.type = Vl::Orrel::Rendering::SurfaceType::BackBuffer;
    backBuffer.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                                       0xFF000000u, 0x80000000u);
    backBuffer.width = mWidth;
    backBuffer.height = mHeight;
    backBuffer.depthBits = mDepth;
    backBuffer.stencilBits = mStencil;
    backBuffer.multiSample = mMultiSample;
    mDevice->Initialize(backBuffer, RefreshRate, window.hwnd, mWindowed);

    VL_LOG(1, "Rendering device initialized:");
    VL_LOG(1, mDevice->GetCaps().Description);

    // Each call makes a fresh bucket, culler and sorter, which replace any made for an earlier
    // device.
    mBucket = new Bucket(mDevice);
    mCuller = new Culler(mDevice);
    mSorter = new Sorter();
    Vl::Orrel::Rendering::SetTextureLod(mTextureLod);
}

// -------------------------------------------------------------------------------------------
// Roots and cameras

void Universe::AddRoot(boost::intrusive_ptr<INode>& root)
{
    mRoots.push_back(root);
}

int Universe::GetRootCount()
{
    return int(mRoots.size());
}

boost::intrusive_ptr<INode>& Universe::GetRoot(int index)
{
    VL_ASSERT(index >= 0 && std::size_t(index) < mRoots.size());
    return mRoots[std::size_t(index)];
}

void Universe::SetRoot(boost::intrusive_ptr<INode>& root, int index)
{
    // Index 0 is left alone as well: the first root stays in place.
    if (index <= 0 || std::size_t(index) >= mRoots.size()) {
        return;
    }
    mRoots[std::size_t(index)] = root;
}

void Universe::RemoveRoot(int index)
{
    // As in SetRoot, index 0 is never touched; an index out of range does nothing.
    if (index <= 0 || std::size_t(index) >= mRoots.size()) {
        return;
    }
    mRoots.erase(mRoots.begin() + index);
}

void Universe::Visit(boost::intrusive_ptr<ISceneVisitor>& visitor)
{
    // A universe not yet configured has no chain link, so nothing is walked.
    if (!visitor || !mChainLink) {
        return;
    }
    // By index with a held reference: a walk may add roots.
    for (std::size_t i = 0; i < mRoots.size(); ++i) {
        boost::intrusive_ptr<ISceneGraphObject> root = mRoots[i];
        if (!root) {
            continue;
        }
        // Reset before each root, so DoEnter's first-object test fires for this root and its walk
        // starts from a reset transform stack.
        mChainLink->Reset();
        visitor->Visit(root);
    }
}

void Universe::AddCamera(boost::intrusive_ptr<ICamera>& camera)
{
    mCameras.push_back(camera);
}

// -------------------------------------------------------------------------------------------
// Passes

int Universe::GetCurrentPass()
{
    return mCurrentPass;
}

int Universe::GetPassCount()
{
    return mPassCount;
}

void Universe::SetPassCount(int count)
{
    if (count < 0) {
        VL_THROW("Pass count must not be negative: " + std::to_string(count));
    }
    if (count == mPassCount) {
        return;
    }
    // Reached only for a new count; going from 1 to 3 appends two empty lists, and going from 3 to
    // 1 erases the last two.
    mPassLists.resize(std::size_t(count));
    mPassCount = count;
}

void Universe::ClearPassLists()
{
    // Loops over the lists, whose number equals the pass count, so ClearPassList never throws
    // here.
    for (std::size_t pass = 0; pass < mPassLists.size(); ++pass) {
        ClearPassList(int(pass));
    }
}

void Universe::ClearPassList(int pass)
{
    // For example, pass 2 with a count of 2 throws, because the valid passes are 0 and 1.
    if (pass < 0 || std::size_t(pass) >= mPassLists.size()) {
        VL_THROW("Pass " + std::to_string(pass) + " is not below the pass count " +
                 std::to_string(mPassCount));
    }
    mPassLists[std::size_t(pass)].clear();
}

void Universe::SetPassList(int pass, const std::set<std::string>& names)
{
    if (pass < 0 || std::size_t(pass) >= mPassLists.size()) {
        VL_THROW("Pass " + std::to_string(pass) + " is not below the pass count " +
                 std::to_string(mPassCount));
    }
    mPassLists[std::size_t(pass)] = names;
}

// -------------------------------------------------------------------------------------------
// Ray query

const std::vector<Vl::Core::Math::Vector3<float>>&
Universe::RayQuery(const Vl::Core::Math::Vector3<float>& origin,
                   const Vl::Core::Math::Vector3<float>& direction)
{
    // Returned when there is no chain link; because it is static, the reference stays valid after
    // the return.
    static const std::vector<Vl::Core::Math::Vector3<float>> noHits;
    if (!mChainLink) {
        return noHits;
    }
    mChainLink->SetRay(Ray::Make(origin, direction));
    // The returned reference is the chain link's own list, so the next RayQuery clears what a
    // caller may still hold.
    mChainLink->GetRayHits().clear();
    Visit(mRayVisitor);
    return mChainLink->GetRayHits();
}

} // namespace Vl::Orrel::Dag::Universes
