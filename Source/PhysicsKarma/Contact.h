#pragma once
// Sets how the contacts between two physics materials behave: writes its values into the kit
// bridge's contact parameters of the pair at configuration.

#include "PhysicsKarma/Export.h"

#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <string>

namespace Vl::PhysicsKarma {

// Configuration keys: "Material1", "Material2"; the texts "Type" ("FrictionZero", "Friction1d",
// "Friction2d", "FrictionBend"), "PrimaryFrictionModel", "SecondaryFrictionModel",
// "FrictionModel" ("Box", "NormalForce", "BendNormal"; other texts count as the first); the
// numbers "Restitution", "RestitutionTreshold", "Bend", "Softness", "MaxAdhesiveForce",
// "PrimaryFriction", "PrimaryFrictionCoeffecient", "PrimarySlip", "PrimarySlide",
// "SecondaryFriction", "SecondaryFrictionCoeffecient", "SecondarySlip", "SecondarySlide",
// "Friction", "FrictionCoeffecient", "Slip" (all 0). The keys for both directions are written
// after the per-direction ones and so always win.
class VL_PHYSICS_API Contact : public Vl::Core::Engine::Actor {
public:
    class ContactType;

    Contact();
    ~Contact() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Writes the parameters of the pair; nothing when a material is missing or has no universe.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

protected:
    static ContactType sContactType;

private:
    Vl::Core::Engine::Identifier mMaterial1;
    Vl::Core::Engine::Identifier mMaterial2;
    std::string mType;
    std::string mPrimaryFrictionModel;
    std::string mSecondaryFrictionModel;
    std::string mFrictionModel;
    float mRestitution = 0.0f;
    float mRestitutionTreshold = 0.0f;
    float mBend = 0.0f;
    float mSoftness = 0.0f;
    float mMaxAdhesiveForce = 0.0f;
    float mPrimaryFriction = 0.0f;
    float mPrimaryFrictionCoeffecient = 0.0f;
    float mPrimarySlip = 0.0f;
    float mPrimarySlide = 0.0f;
    float mSecondaryFriction = 0.0f;
    float mSecondaryFrictionCoeffecient = 0.0f;
    float mSecondarySlip = 0.0f;
    float mSecondarySlide = 0.0f;
    float mFriction = 0.0f;
    float mFrictionCoeffecient = 0.0f;
    float mSlip = 0.0f;
};

} // namespace Vl::PhysicsKarma
