/*
 * Setters for a contact-parameter record reached through an MdtContactParamsID pointer. Each
 * function writes one or two fields and stores the value exactly as given, with no range checking
 * or clamping. The combined setters for friction model, friction, coefficient and slip write one
 * value to both the primary and secondary field. A later primary-only or secondary-only call then
 * overrides just that direction. Reset replaces the whole record at once.
 */
#include "Karma/Mdt.h"

void MdtContactParamsReset(MdtContactParamsID p)
{
    *p = MdtContactParams();
}

void MdtContactParamsSetType(MdtContactParamsID p, MdtContactType type)
{
    p->type = type;
}

void MdtContactParamsSetPrimaryFrictionModel(MdtContactParamsID p, MdtFrictionModel m)
{
    p->primaryModel = m;
}

void MdtContactParamsSetSecondaryFrictionModel(MdtContactParamsID p, MdtFrictionModel m)
{
    p->secondaryModel = m;
}

void MdtContactParamsSetFrictionModel(MdtContactParamsID p, MdtFrictionModel m)
{
    p->primaryModel = m;
    p->secondaryModel = m;
}

void MdtContactParamsSetRestitution(MdtContactParamsID p, MeReal v)
{
    p->restitution = v;
}

void MdtContactParamsSetRestitutionThreshold(MdtContactParamsID p, MeReal v)
{
    p->restitutionThreshold = v;
}

void MdtContactParamsSetBend(MdtContactParamsID p, MeReal v)
{
    p->bend = v;
}

void MdtContactParamsSetSoftness(MdtContactParamsID p, MeReal v)
{
    p->softness = v;
}

void MdtContactParamsSetMaxAdhesiveForce(MdtContactParamsID p, MeReal v)
{
    p->maxAdhesiveForce = v;
}

void MdtContactParamsSetPrimaryFriction(MdtContactParamsID p, MeReal v)
{
    p->primaryFriction = v;
}

void MdtContactParamsSetPrimaryFrictionCoeffecient(MdtContactParamsID p, MeReal v)
{
    p->primaryCoefficient = v;
}

void MdtContactParamsSetPrimarySlip(MdtContactParamsID p, MeReal v)
{
    p->primarySlip = v;
}

void MdtContactParamsSetPrimarySlide(MdtContactParamsID p, MeReal v)
{
    p->primarySlide = v;
}

void MdtContactParamsSetSecondaryFriction(MdtContactParamsID p, MeReal v)
{
    p->secondaryFriction = v;
}

void MdtContactParamsSetSecondaryFrictionCoeffecient(MdtContactParamsID p, MeReal v)
{
    p->secondaryCoefficient = v;
}

void MdtContactParamsSetSecondarySlip(MdtContactParamsID p, MeReal v)
{
    p->secondarySlip = v;
}

void MdtContactParamsSetSecondarySlide(MdtContactParamsID p, MeReal v)
{
    p->secondarySlide = v;
}

void MdtContactParamsSetFriction(MdtContactParamsID p, MeReal v)
{
    // Only the friction values change; coefficients, slip and slide keep whatever they held
    // before.
    p->primaryFriction = v;
    p->secondaryFriction = v;
}

void MdtContactParamsSetFrictionCoeffecient(MdtContactParamsID p, MeReal v)
{
    p->primaryCoefficient = v;
    p->secondaryCoefficient = v;
}

void MdtContactParamsSetSlip(MdtContactParamsID p, MeReal v)
{
    // Both directions end with the same slip.
    p->primarySlip = v;
    p->secondarySlip = v;
}
