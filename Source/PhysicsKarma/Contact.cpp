/*
 * Applies a Contact actor's settings to the kit contact parameters of its two materials' pair.
 * Configure resolves both material actors by identifier and stops with a logged warning when
 * either lacks an id or bridge. It then asks the first material's bridge for the pair's parameters
 * and writes each value in turn. The two text parsers map configuration strings to kit values,
 * with a default for anything unrecognised. Nothing is written on reload.
 */
#include "PhysicsKarma/Contact.h"

#include "PhysicsKarma/IMaterial.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <string>
#include <utility>

namespace Vl::PhysicsKarma {

namespace {

const char* const ReportFile = "PhysicsKarma\\Contact";
// The most sensible softness: the give of a contact for a 1 kg body (the kit gives heavier
// bodies stiffer contacts in proportion). Past it bodies sink far into what holds them.
constexpr float MostSoftness = 0.1f;

// Any other text, including "FrictionZero" and an empty one, gives FrictionZero.
MdtContactType ContactTypeOf(const std::string& text)
{
    if (text == "Friction1d") {
        return MdtContactTypeFriction1D;
    }
    if (text == "Friction2d") {
        return MdtContactTypeFriction2D;
    }
    if (text == "FrictionBend") {
        return MdtContactTypeFrictionBend;
    }
    return MdtContactTypeFrictionZero;
}

// Any other text, including "Box" and an empty one, gives the box model.
MdtFrictionModel FrictionModelOf(const std::string& text)
{
    if (text == "NormalForce") {
        return MdtFrictionModelNormalForce;
    }
    if (text == "BendNormal") {
        return MdtFrictionModelBendNormal;
    }
    return MdtFrictionModelBox;
}

} // namespace

class Contact::ContactType
    : public Vl::Core::Reflection::ClassType<Contact, Vl::Core::Engine::Actor> {
public:
    ContactType()
    {
        AddProperty("Material1", &Contact::mMaterial1);
        AddProperty("Material2", &Contact::mMaterial2);
        AddProperty("Type", &Contact::mType);
        AddProperty("PrimaryFrictionModel", &Contact::mPrimaryFrictionModel);
        AddProperty("SecondaryFrictionModel", &Contact::mSecondaryFrictionModel);
        AddProperty("FrictionModel", &Contact::mFrictionModel);
        AddProperty("Restitution", &Contact::mRestitution);
        AddProperty("RestitutionTreshold", &Contact::mRestitutionTreshold);
        AddProperty("Bend", &Contact::mBend);
        AddProperty("Softness", &Contact::mSoftness);
        AddProperty("MaxAdhesiveForce", &Contact::mMaxAdhesiveForce);
        AddProperty("PrimaryFriction", &Contact::mPrimaryFriction);
        AddProperty("PrimaryFrictionCoeffecient", &Contact::mPrimaryFrictionCoeffecient);
        AddProperty("PrimarySlip", &Contact::mPrimarySlip);
        AddProperty("PrimarySlide", &Contact::mPrimarySlide);
        AddProperty("SecondaryFriction", &Contact::mSecondaryFriction);
        AddProperty("SecondaryFrictionCoeffecient", &Contact::mSecondaryFrictionCoeffecient);
        AddProperty("SecondarySlip", &Contact::mSecondarySlip);
        AddProperty("SecondarySlide", &Contact::mSecondarySlide);
        AddProperty("Friction", &Contact::mFriction);
        AddProperty("FrictionCoeffecient", &Contact::mFrictionCoeffecient);
        AddProperty("Slip", &Contact::mSlip);
    }
};

Contact::ContactType Contact::sContactType;

const Vl::Core::Reflection::IType& Contact::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sContactType;
}

Contact::Contact() = default;

Contact::~Contact() = default;

void Contact::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // A reload writes nothing; the parameters set at first configuration stay.
    if (reload) {
        return;
    }
    using Vl::Core::Engine::FindActor;
    using Vl::Core::Reflection::QueryInterfaceOf;
    // Either pointer may be null; the loop below checks both before they are used.
    boost::intrusive_ptr<IMaterial> first = QueryInterfaceOf<IMaterial>(FindActor(mMaterial1));
    boost::intrusive_ptr<IMaterial> second = QueryInterfaceOf<IMaterial>(FindActor(mMaterial2));
    // A material that is missing, has no universe or was refused holds no id of its own (0 is
    // the kit's default material, shared by every model without one): its pair is left alone.
    for (const auto& [material, id] : {std::make_pair(first, &mMaterial1),
                                       std::make_pair(second, &mMaterial2)}) {
        // The null test comes first so the other calls short-circuit; the loop returns at the
        // first failing material, so when both fail only the first is logged.
        if (!material || material->GetMaterialId() == 0 || material->GetBridge() == nullptr) {
            Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                     "Physics contact '" + GetId().GetText() + "': material '" +
                                         id->GetText() +
                                         "' is missing or has no material id; no contact "
                                         "parameters set");
            // Returning here leaves the pair's existing parameters untouched.
            return;
        }
    }
    // The pair's parameters come from the first material's bridge; a null result means the kit
    // gave none, and the actor returns without a log.
    MdtContactParamsID p = MstBridgeGetContactParams(first->GetBridge(), first->GetMaterialId(),
                                                     second->GetMaterialId());
    if (p == nullptr) {
        return;
    }
    // The reset comes before every setter, so it cannot undo any value this actor writes.
    MdtContactParamsReset(p);
    // Each text is parsed at write time, so an unknown name silently takes the default value.
    MdtContactParamsSetType(p, ContactTypeOf(mType));
    MdtContactParamsSetPrimaryFrictionModel(p, FrictionModelOf(mPrimaryFrictionModel));
    MdtContactParamsSetSecondaryFrictionModel(p, FrictionModelOf(mSecondaryFrictionModel));
    MdtContactParamsSetFrictionModel(p, FrictionModelOf(mFrictionModel));
    MdtContactParamsSetRestitution(p, mRestitution);
    MdtContactParamsSetRestitutionThreshold(p, mRestitutionTreshold);
    MdtContactParamsSetBend(p, mBend);
    // The softness is written whatever its value; the check below only warns.
    MdtContactParamsSetSoftness(p, mSoftness);
    // Written as a negated range test so that a NaN also warns. For NaN, and for -1, the message
    // says the kit's own softness is used, while 0.3 gets the sinking warning since it exceeds
    // 0.1.
    if (!(mSoftness >= 0.0f && mSoftness <= MostSoftness)) {
        Vl::Core::Debug::LogSend(
            2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
            "Physics contact '" + GetId().GetText() + "': Softness " +
                std::to_string(mSoftness) + " is outside 0 to 0.1" +
                (mSoftness > MostSoftness
                     ? "; bodies sink far into what holds them, a ball through a floor from 0.3"
                     : "; the kit's own softness is used"));
    }
    MdtContactParamsSetMaxAdhesiveForce(p, mMaxAdhesiveForce);
    MdtContactParamsSetPrimaryFriction(p, mPrimaryFriction);
    MdtContactParamsSetPrimaryFrictionCoeffecient(p, mPrimaryFrictionCoeffecient);
    MdtContactParamsSetPrimarySlip(p, mPrimarySlip);
    MdtContactParamsSetPrimarySlide(p, mPrimarySlide);
    MdtContactParamsSetSecondaryFriction(p, mSecondaryFriction);
    MdtContactParamsSetSecondaryFrictionCoeffecient(p, mSecondaryFrictionCoeffecient);
    MdtContactParamsSetSecondarySlip(p, mSecondarySlip);
    MdtContactParamsSetSecondarySlide(p, mSecondarySlide);
    MdtContactParamsSetFriction(p, mFriction);
    MdtContactParamsSetFrictionCoeffecient(p, mFrictionCoeffecient);
    MdtContactParamsSetSlip(p, mSlip);
}

} // namespace Vl::PhysicsKarma
