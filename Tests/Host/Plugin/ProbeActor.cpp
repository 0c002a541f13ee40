// A test plug-in for the host: the actor HostTest::Probe, which reports through the log what the
// host did with it (properties, binding, updates, messages), can be told to stop or fail, logs
// one more message at a chosen code, and in its first frame sends its target the float messages
// of "Sends".

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Engine/Actor.h"
#include "Core/Gui/Application.h"
#include "Core/Io/Url.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/intrusive_ptr.hpp>
#include <locale>
#include <sstream>

namespace HostTest {

using Vl::Core::Engine::Actor;
using Vl::Core::Engine::Identifier;

// The interface one probe asks another for.
class IProbe : public Vl::Core::Reflection::IUnknown {
public:
    // Another probe's Configure prints this text as its target; the one implementation returns
    // "probe " followed by the actor's id.
    virtual std::string Describe() const = 0;
};

// A test actor that logs what the host did with it; mFrames counts the Update calls and drives the
// first-frame sends, the second-frame failure and the stop.
class Probe : public Actor, public IProbe {
public:
    VL_TYPE_DECLARATION(Probe)
    const Vl::Core::Reflection::IType& GetType() const override;

    // The fields read below, mFailIn among them, are read only after the base Configure has run on
    // the chunk.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override
    {
        Actor::Configure(chunk, reload);
        if (mFailIn == "Configure") {
            VL_THROW("probe refuses to configure");
        }
        // Left empty when no found actor offers IProbe; the log line then reports target "none"
        // instead of calling Describe.
        mTargetProbe = Vl::Core::Reflection::QueryInterfaceOf<IProbe>(
            Vl::Core::Engine::FindActor(mTarget).get());
        std::ostringstream line;
        line << "Probe " << GetId().GetText() << " configured: speed " << mSpeed << " count "
             << mCount << " label '" << mLabel << "' enabled " << mEnabled << " source "
             << mSource.GetText() << " items " << chunk->GetChildren("Item").size() << " target "
             << (mTargetProbe ? mTargetProbe->Describe() : std::string("none"));
        VL_LOG(1, line.str());
        // A LogCode of zero or below adds no second line; a positive one repeats itself in the
        // text, so a test can look for the line it chose.
        if (mLogCode > 0) {
            VL_LOG(mLogCode, "Probe " + GetId().GetText() + " reports at code "
                                 + std::to_string(mLogCode));
        }
    }

    void Update(float seconds) override
    {
        // mFrames is still 0 in the first Update and 1 in the second, because it is only
        // incremented after this check and the log line.
        if (mFailIn == "Update" && mFrames == 1) {
            VL_THROW("probe breaks in its second frame");
        }
        std::ostringstream line;
        line << "Probe " << GetId().GetText() << " frame " << mFrames << " dt " << seconds;
        VL_LOG(1, line.str());
        // Only in the first frame (mFrames 0) do the Sends messages go out, ahead of that frame's
        // Ping; every frame with a found target then pings it with the frame number as a float.
        if (auto target = Vl::Core::Engine::FindActor(mTarget)) {
            if (mFrames == 0) {
                SendFloats(*target);
            }
            target->SendMsg(GetId(), "Ping", boost::any(float(mFrames)));
        }
        ++mFrames;
        // With StopAfter 3 the stop is requested at the end of the third Update, once mFrames
        // reaches 3; zero or below never stops the application.
        if (mStopAfter > 0 && mFrames == mStopAfter) {
            Vl::Core::Gui::ApplicationStop();
        }
    }

    void InitializeMessageMap() override
    {
        // The handler takes the value as a float, as Update sends it; boost::any_cast throws
        // boost::bad_any_cast for any other kind of value.
        AddMessageHandler("Ping", [this](const Identifier& sender, boost::any& value) {
            std::ostringstream line;
            line << "Probe " << GetId().GetText() << " got Ping " << boost::any_cast<float>(value)
                 << " from " << sender.GetText();
            VL_LOG(1, line.str());
        });
        Actor::InitializeMessageMap();
    }

    std::string Describe() const override { return "probe " + GetId().GetText(); }

private:
    // Sends the messages of "Sends" ("Name value; Name value", values as float) to the target.
    void SendFloats(Actor& target)
    {
        // Both streams use the classic locale so "0.5" parses with a point whatever the global
        // locale is; "SetSpeed 2; Go 1" sends SetSpeed 2.0 and then Go 1.0.
        std::istringstream sends(mSends);
        sends.imbue(std::locale::classic());
        for (std::string one; std::getline(sends, one, ';');) {
            std::istringstream parts(one);
            parts.imbue(std::locale::classic());
            std::string message;
            float value = 0.0f;
            // An entry without a name followed by a readable float, such as "Stop" or "Go x", is
            // skipped without a message.
            if (parts >> message >> value) {
                boost::any held(value);
                target.SendMsg(GetId(), message, held);
            }
        }
    }


    // The target id a probe starts with when the scene sets none.
    Identifier mTarget = Identifier("Null");
    float mSpeed = 1.0f;
    int mCount = 0;
    std::string mLabel;
    bool mEnabled = false;
    Vl::Core::Io::Url mSource;
    int mStopAfter = 0;
    std::string mFailIn;
    int mLogCode = 0;
    std::string mSends;
    int mFrames = 0;
    // Taken in Configure and kept for the probe's lifetime; it stays empty when the target offers
    // no IProbe.
    boost::intrusive_ptr<IProbe> mTargetProbe;
};

// The property names here are the attribute names a scene uses for a probe; AddInterface is what
// lets QueryInterfaceOf find IProbe on a probe.
class Probe::ProbeType : public Vl::Core::Reflection::ClassType<Probe, Actor> {
public:
    ProbeType()
    {
        AddProperty("Target", &Probe::mTarget);
        AddProperty("Speed", &Probe::mSpeed);
        AddProperty("Count", &Probe::mCount);
        AddProperty("Label", &Probe::mLabel);
        AddProperty("Enabled", &Probe::mEnabled);
        AddProperty("Source", &Probe::mSource);
        AddProperty("StopAfter", &Probe::mStopAfter);
        AddProperty("FailIn", &Probe::mFailIn);
        AddProperty("LogCode", &Probe::mLogCode);
        AddProperty("Sends", &Probe::mSends);
        AddInterface<IProbe>();
    }
};

Probe::ProbeType Probe::sProbeType;

const Vl::Core::Reflection::IType& Probe::GetType() const
{
    // A scripted probe reports the script wrapper's type instead of the registered one.
    return IsScripted() ? ScriptWrapper::GetType() : sProbeType;
}

// A registered type that is not an actor.
class Plain : public Vl::Core::Reflection::Object {
public:
    VL_TYPE_DECLARATION(Plain)
    const Vl::Core::Reflection::IType& GetType() const override;
};

// Registers no properties or interfaces, so the type has a name and nothing more.
class Plain::PlainType : public Vl::Core::Reflection::ClassType<Plain> {
};

Plain::PlainType Plain::sPlainType;

const Vl::Core::Reflection::IType& Plain::GetType() const
{
    return sPlainType;
}

} // namespace HostTest
