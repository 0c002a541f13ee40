// A plug-in for the physics scene tests: the actor PhysicsTest::PoseProbe logs every frame where
// its target drawable is ("Pose <target> frame <n> at <x> <y> <z> scale <s> up <x> <y> <z>": the
// translation of a group's transform, the length of its first row and its second row made unit
// length; the position of anything else, with scale 1 and up (0, 1, 0)) and, when told to, turns
// a camera by sending it "RotateY" from a given frame on.

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/IGroup.h"

#include "Core/Debug/Log.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <cstdio>

namespace PhysicsTest {

using Vl::Core::Engine::Actor;
using Vl::Core::Engine::Identifier;

class PoseProbe : public Actor {
public:
    VL_TYPE_DECLARATION(PoseProbe)
    const Vl::Core::Reflection::IType& GetType() const override;

    void Update(float) override
    {
        boost::intrusive_ptr<Actor> actor = Vl::Core::Engine::FindActor(mTarget);
        auto drawable = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IDrawable>(actor);
        if (drawable) {
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
            float scale = 1.0f;
            float up[3] = {0.0f, 1.0f, 0.0f};
            if (Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IGroup>(actor)) {
                const float* m = drawable->GetTransform().Data();
                x = m[12], y = m[13], z = m[14];
                scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                const float length = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
                if (length > 0.0f) {
                    up[0] = m[4] / length, up[1] = m[5] / length, up[2] = m[6] / length;
                }
            } else {
                const auto& p = drawable->GetPosition();
                x = p.x, y = p.y, z = p.z;
            }
            char line[256];
            std::snprintf(line, sizeof line,
                          "Pose %s frame %d at %.4f %.4f %.4f scale %.4f up %.4f %.4f %.4f",
                          mTarget.GetText().c_str(), mFrame, double(x), double(y), double(z),
                          double(scale), double(up[0]), double(up[1]), double(up[2]));
            VL_LOG(1, line);
        }
        if (actor && mTurn != 0.0f && mFrame >= mTurnFrom) {
            boost::any angle(mTurn);
            actor->SendMsg(GetId(), "RotateY", angle);
        }
        ++mFrame;
    }

private:
    Identifier mTarget = Identifier("Null");
    float mTurn = 0.0f;
    int mTurnFrom = 0;
    int mFrame = 0;
};

class PoseProbe::PoseProbeType : public Vl::Core::Reflection::ClassType<PoseProbe, Actor> {
public:
    PoseProbeType()
    {
        AddProperty("Target", &PoseProbe::mTarget);
        AddProperty("Turn", &PoseProbe::mTurn);
        AddProperty("TurnFrom", &PoseProbe::mTurnFrom);
    }
};

PoseProbe::PoseProbeType PoseProbe::sPoseProbeType;

const Vl::Core::Reflection::IType& PoseProbe::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sPoseProbeType;
}

} // namespace PhysicsTest
