/*
 * Keeps an energy value and its maximum behind IEnergyDisplay. The setters store values as given;
 * only the increase and decrease steps bound the result.
 */
#include "Orrel/Gui/EnergyDisplay.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

// Bounded by 0 and the int limit, not MaxEnergy: energy 3 less 5 gives 0, and a negative amount
// can pass the maximum.
void EnergyDisplay::DecreaseEnergy(int amount)
{
    // In 64 bits: an energy or amount near the int limits must not overflow.
    mEnergy = int(std::clamp<std::int64_t>(std::int64_t(mEnergy) - amount, 0,
                                           std::numeric_limits<int>::max()));
}

void EnergyDisplay::IncreaseEnergy(int amount)
{
    // Bounded above by MaxEnergy only: with maximum 5, energy 4 plus 3 gives 5, and an energy of 7
    // plus 0 is pulled down to 5.
    const std::int64_t sum = std::int64_t(mEnergy) + amount;
    mEnergy = int(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), mMaxEnergy));
}

} // namespace Vl::Orrel::Gui
