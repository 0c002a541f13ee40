#include "Spinner.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/ClassType.h"

#include <cmath>
#include <sstream>

namespace Example {

namespace {

constexpr float DegreesPerTurn = 360.0f;
constexpr float RadiansPerDegree = 3.14159265f / 180.0f;

std::string Name(const Spinner& spinner)
{
    return "Spinner '" + spinner.GetId().GetText() + "'";
}

} // namespace

// The type lists the properties a scene may set; the engine's reflection (and so
// vlhost --describe) reads them from here.
class Spinner::SpinnerType : public Vl::Core::Reflection::ClassType<Spinner, Vl::Core::Engine::Actor> {
public:
    SpinnerType()
    {
        AddProperty("Target", &Spinner::mTarget);
        AddProperty("Speed", &Spinner::mSpeed);
    }
};

Spinner::SpinnerType Spinner::sSpinnerType;

const Vl::Core::Reflection::IType& Spinner::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sSpinnerType;
}

void Spinner::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    if (!Vl::Core::Engine::FindActor(mTarget)) {
        VL_LOG(3, Name(*this) + ": no actor '" + mTarget.GetText() + "' to turn");
        return;
    }
    std::ostringstream line;
    line << Name(*this) << " turns '" << mTarget.GetText() << "' at " << mSpeed
         << " degrees per second";
    VL_LOG(1, line.str());
}

void Spinner::Update(float seconds)
{
    auto target = Vl::Core::Engine::FindActor(mTarget);
    if (!target || !std::isfinite(seconds)) {
        return;
    }
    const float degrees = mSpeed * seconds;
    target->SendMsg(GetId(), "RotateY", boost::any(degrees * RadiansPerDegree));
    mTurned += degrees;
    // Small steps add up with rounding; half a degree keeps the count from lagging a frame.
    while (std::fabs(mTurned) + 0.5f >= DegreesPerTurn * float(mTurns + 1)) {
        ++mTurns;
        VL_LOG(1, Name(*this) + ": '" + mTarget.GetText() + "' made turn "
                      + std::to_string(mTurns));
    }
}

void Spinner::InitializeMessageMap()
{
    // The value type given makes the engine refuse (and log) a message that holds another one.
    AddMessageHandler<float>("SetSpeed",
                             [this](const Vl::Core::Engine::Identifier&, boost::any& value) {
                                 mSpeed = boost::any_cast<float>(value);
                             });
    Actor::InitializeMessageMap();
}

} // namespace Example
