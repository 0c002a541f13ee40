#pragma once
// Example::Spinner turns another actor about the vertical axis: every frame it sends its target
// the "RotateY" message (radians) that the engine's transform groups handle.
//
// Properties: "Target" (the actor to turn, "Null" none), "Speed" (degrees per second).
// Messages: "SetSpeed" (float, degrees per second).
// Log: code 1 when configured and at every full turn; code 3 when the target is missing.

#include "Core/Engine/Actor.h"

namespace Example {

class Spinner : public Vl::Core::Engine::Actor {
public:
    class SpinnerType;
    static SpinnerType sSpinnerType;

    const Vl::Core::Reflection::IType& GetType() const override;
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void Update(float seconds) override;
    void InitializeMessageMap() override;

private:
    Vl::Core::Engine::Identifier mTarget = Vl::Core::Engine::Identifier("Null");
    float mSpeed = 90.0f;
    float mTurned = 0.0f;   // degrees turned so far
    int mTurns = 0;         // full turns reported so far
};

} // namespace Example
