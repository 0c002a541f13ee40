#include "Orrel/Gui/EnergyDisplay.h"

#include <algorithm>

namespace Vl::Orrel::Gui {

EnergyDisplay::EnergyDisplayType EnergyDisplay::sEnergyDisplayType;

const Vl::Core::Reflection::IType& EnergyDisplay::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sEnergyDisplayType;
}

EnergyDisplay::EnergyDisplay() = default;
EnergyDisplay::~EnergyDisplay() = default;

int EnergyDisplay::GetEnergy()
{
    return mEnergy;
}

void EnergyDisplay::SetEnergy(int energy)
{
    mEnergy = energy;
}

int EnergyDisplay::GetMaxEnergy()
{
    return mMaxEnergy;
}

void EnergyDisplay::SetMaxEnergy(int maximum)
{
    mMaxEnergy = maximum;
}

void EnergyDisplay::DecreaseEnergy(int amount)
{
    mEnergy = std::max(mEnergy - amount, 0);
}

void EnergyDisplay::IncreaseEnergy(int amount)
{
    mEnergy = std::min(mEnergy + amount, mMaxEnergy);
}

} // namespace Vl::Orrel::Gui
