#include "Orrel/Gui/HeartEnergyDisplay.h"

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
    if (provider) {
        mEmptyHeart = provider->GetTexture();
    }
}

void HeartEnergyDisplay::Draw(IDevice2d* /*device*/)
{
    boost::intrusive_ptr<IDevice> device = GetRenderingDevice();
    AlphaBlend(IDevice::BlendMode::SrcAlpha, IDevice::BlendMode::InvSrcAlpha, IDevice::BlendOp::Add,
               true, device);
    const Vector4<float> white(1, 1, 1, 1);
    float x = GetPosition().x;
    for (int i = 0; i < GetEnergy(); ++i) {
        DrawQuad(Vector2<float>(x, GetPosition().y), GetSize(), 0.0f, white, Vector2<float>(0, 0),
                 Vector2<float>(1, 1), GetTexture(), device, true, true);
        x += GetSize().x;
    }
    for (int i = 0; i < GetMaxEnergy() - GetEnergy(); ++i) {
        DrawQuad(Vector2<float>(x, GetPosition().y), GetSize(), 0.0f, white, Vector2<float>(0, 0),
                 Vector2<float>(1, 1), mEmptyHeart, device, true, true);
        x += GetSize().x;
    }
}

} // namespace Vl::Orrel::Gui
