// The frame of the universe: Update and RenderPass.

#include "Orrel/Dag/Universes/Universe.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Culler.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Dag/Universes/PassBoxes.h"
#include "Orrel/Gui/IDevice2d.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Log.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/optional.hpp>

namespace Vl::Orrel::Dag::Universes {

namespace {

// Shared by every universe of the process: the 2D device is looked up by the first update that
// has a device, and never again.
bool gDevice2dLookedUp = false;

// Counts the passes of one universe that are open, also when one ends by an exception.
class OpenPass {
public:
    explicit OpenPass(int& open) : mOpen(open) { ++mOpen; }
    ~OpenPass() { --mOpen; }
    OpenPass(const OpenPass&) = delete;
    OpenPass& operator=(const OpenPass&) = delete;

private:
    int& mOpen;
};

} // namespace

void Universe::ForgetDevice2dLookup()
{
    gDevice2dLookedUp = false;
}

void Universe::WarnOverlayNotDrawn() const
{
    // The 2D devices of the scene, whose overlays no frame will draw.
    std::string devices;
    for (const boost::intrusive_ptr<Vl::Core::Engine::Actor>& actor : Vl::Core::Engine::GetActors()) {
        if (Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Gui::IDevice2d>(actor)) {
            devices += (devices.empty() ? "'" : ", '") + actor->GetId().GetText() + "'";
        }
    }
    const std::string drawn = devices.empty() ? std::string(" no overlay is drawn")
                                              : " the overlay of " + devices + " is not drawn";
    if (!mDevice2dId.IsNull()) {
        VL_LOG(2, "Warning: Universe '" + GetId().GetText() + "': \"Device2d\" '" +
                      mDevice2dId.GetText() + "' names no 2D device, so" + drawn);
    } else if (!devices.empty()) {
        VL_LOG(2, "Warning: Universe '" + GetId().GetText() + "' names no \"Device2d\", so" +
                      drawn + "; name it in \"Device2d\"");
    }
}

void Universe::Update(float /*seconds*/)
{
    if (!mDevice || !mChainLink) {
        return;
    }
    if (mCameras.empty() && !mToldNoCamera) {
        // Nothing is walked, cleared or drawn without a camera: the frames stay as they were.
        mToldNoCamera = true;
        VL_LOG(1, "Warning: Universe '" + GetId().GetText() +
                      "' has no camera, so it draws nothing; give a camera \"Universe\" '" +
                      GetId().GetText() + "'");
    }
    if (!mDevice2d && !gDevice2dLookedUp) {
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(mDevice2dId);
        if (actor) {
            mDevice2d = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Gui::IDevice2d>(actor);
        }
        gDevice2dLookedUp = true;
        if (!mDevice2d) {
            WarnOverlayNotDrawn();
        }
    }

    const Vl::Orrel::Rendering::DeviceCaps& caps = mDevice->GetCaps();
    const int width = caps.Width;
    const int height = caps.Height;
    mChainLink->SetSorter(mSorter);

    using State = Vl::Orrel::Rendering::IDevice::State;
    mDevice->Begin();
    boost::any clearColor(mClearColor);
    mDevice->SetState(State::ClearColor, clearColor);
    boost::any clearDepth(1.0f);
    mDevice->SetState(State::ClearDepth, clearDepth);
    boost::any clearStencil(0);
    mDevice->SetState(State::ClearStencil, clearStencil);

    // Every pass of one camera before the next camera: a later pass (the shadow volumes') draws
    // against the depth and stencil that its own camera's first pass left, which the next
    // camera's first pass clears. The count and the lists are read again at every pass:
    // compiled objects raise the count and set the lists of later passes while a pass runs.
    mCurrentPass = 0;
    for (std::size_t i = 0; i < mCameras.size(); ++i) {
        boost::intrusive_ptr<ICamera> camera = mCameras[i];
        if (!camera) {
            continue;
        }
        for (mCurrentPass = 0; unsigned(mCurrentPass) < unsigned(mPassCount); ++mCurrentPass) {
            camera->SetViewportSize(width, height);
            mBucket->SetFilter(mPassLists[std::size_t(mCurrentPass)]);
            RenderPass(camera, mCurrentPass);
        }
    }
    // Until the next frame: the number of passes the frame ran.
    mCurrentPass = mPassCount;

    // Every frame starts again with one pass that admits every class.
    IUniverse& universe = *this;
    universe.SetPassCount(1);
    universe.ClearPassList(0);

    if (mDevice2d) {
        mDevice2d->Render();
    }
    mDevice->End();
    mDevice->Flip(false);
}

void Universe::RenderPass(boost::intrusive_ptr<ICamera>& camera, int pass)
{
    if (!mDevice || !mChainLink) {
        return;
    }
    // A submission may render a pass of its own from inside this one (the shadow map renders
    // the scene from its light into its render target). That nested pass leaves the clear to
    // the submission that chose the target, which clears before it draws anything there:
    // clearing after the walk would wipe what the nested submissions drew at once. It also
    // hands back the culler's memory of the pass around it, which the later passes of the
    // frame ask again.
    const bool nested = mOpenPasses > 0;
    OpenPass open(mOpenPasses);
    boost::optional<Culler> outerCuller;
    if (nested) {
        outerCuller.emplace(*mCuller);
    }
    PassBoxes boxes;

    mSorter->Clear();
    mBucket->Clear();
    mChainLink->SetCamera(camera);
    Visit(mRenderVisitor);
    mCuller->CullToBucket(camera, mSorter, mBucket, pass == 0);
    if (pass == 0 && !nested) {
        // A submission that drew into a target of its own (the shadow map) may have cleared
        // it with other values: the frame's clear colour is set again for the back buffer.
        boost::any clearColor(mClearColor);
        mDevice->SetState(Vl::Orrel::Rendering::IDevice::State::ClearColor, clearColor);
        mDevice->Clear(true, true, true);
    }
    mBucket->Draw();
    // The boxes the walk and the submissions asked for, over the cleared and drawn picture.
    boxes.Draw();

    if (outerCuller) {
        *mCuller = *outerCuller;
    }
}

} // namespace Vl::Orrel::Dag::Universes
