#pragma once
// An integer energy and its maximum, shown by an overlay item and driven by the game.

#include "Orrel/Dag/Export.h"

#include "Core/Reflection/IUnknown.h"

namespace Vl::Orrel::Gui {

class VL_DAG_API IEnergyDisplay : public Vl::Core::Reflection::IUnknown {
public:
    virtual int GetEnergy() = 0;
    // Stored unchanged.
    virtual void SetEnergy(int energy) = 0;
    virtual int GetMaxEnergy() = 0;
    // Stored unchanged.
    virtual void SetMaxEnergy(int maximum) = 0;
    // energy -= amount; a negative result becomes 0.
    virtual void DecreaseEnergy(int amount) = 0;
    // energy = min(energy + amount, maximum).
    virtual void IncreaseEnergy(int amount) = 0;
};

} // namespace Vl::Orrel::Gui
