/*
 * Draws energy as a row of heart quads. Configure resolves the empty-heart texture once, from a
 * texture provider actor. Each Draw reads the current energy and maximum, draws the full hearts
 * with the item's own texture, then the empty ones, advancing x by one heart width after each.
 */
#include "Orrel/Gui/HeartEnergyDisplay.h"

#include <algorithm>
#include <cstdint>

#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Shader/ITextureProvider.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Gui {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;

namespace {

const char* const ReportFile = "Orrel\\Gui\\HeartEnergyDisplay";
constexpr int NoEmptyHeartReportLine = 106;

} // namespace

HeartEnergyDisplay::HeartEnergyDisplayType HeartEnergyDisplay::sHeartEnergyDisplayType;

const Vl::Core::Reflection::IType& HeartEnergyDisplay::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sHeartEnergyDisplayType;
}

HeartEnergyDisplay::HeartEnergyDisplay() = default;
HeartEnergyDisplay::~HeartEnergyDisplay() = default;

void HeartEnergyDisplay::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Control::Configure(chunk, reload);
    // A reload keeps the texture bound by the first Configure; the actor is looked up only then.
    if (reload) {
        return;
    }
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(mEmptyHeartId);
    if (!actor) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, NoEmptyHeartReportLine,
                                 "Warning: No empty heart texture has been set!");
        return;
    }
    auto provider =
        Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Shader::ITextureProvider>(actor);
    // A texture provider is optional; without one, mEmptyHeart stays null and no message is
    // logged.
    if (provider) {
        mEmptyHeart = provider->GetTexture();
    }
}

void HeartEnergyDisplay::Draw(IDevice2d* /*device*/)
{
    // The argument is ignored. Quads go to the item's own rendering device, which is null when the
    // item never registered with a 2D device.
    boost::intrusive_ptr<IDevice> device = GetRenderingDevice();
    AlphaBlend(IDevice::BlendMode::SrcAlpha, IDevice::BlendMode::InvSrcAlpha, IDevice::BlendOp::Add,
               true, device);
    const Vector4<float> white(1, 1, 1, 1);
    // The energy and its maximum are any ints: the counts are taken in 64 bits, and the row
    // holds at most MaximumHearts hearts (full ones first), far more than fit on a screen.
    const std::int64_t energy = GetEnergy();
    // Some examples: energy 3 with maximum 5 gives 3 full and 2 empty hearts. Energy 7 with
    // maximum 5 gives 7 full and none empty. Energy -2 with maximum 5 gives none full and 7 empty.
    // Energy 1200 with maximum 1500 gives 1000 full and none empty, because the cap leaves no
    // room.
    const std::int64_t fullHearts = std::clamp<std::int64_t>(energy, 0, MaximumHearts);
    const std::int64_t emptyHearts =
        std::clamp<std::int64_t>(std::int64_t(GetMaxEnergy()) - energy, 0,
                                 MaximumHearts - fullHearts);
    float x = GetPosition().x;
    for (std::int64_t i = 0; i < fullHearts; ++i) {
        DrawQuad(Vector2<float>(x, GetPosition().y), GetSize(), 0.0f, white, Vector2<float>(0, 0),
                 Vector2<float>(1, 1), GetTexture(), device, true, true);
        x += GetSize().x;
    }
    // Empty hearts continue from the x where the full ones ended.
    for (std::int64_t i = 0; i < emptyHearts; ++i) {
        DrawQuad(Vector2<float>(x, GetPosition().y), GetSize(), 0.0f, white, Vector2<float>(0, 0),
                 Vector2<float>(1, 1), mEmptyHeart, device, true, true);
        x += GetSize().x;
    }
}

} // namespace Vl::Orrel::Gui
