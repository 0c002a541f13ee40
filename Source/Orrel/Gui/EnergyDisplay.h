#pragma once
// A control holding an energy and its maximum behind IEnergyDisplay; it draws as a control.

#include "Orrel/Gui/Control.h"
#include "Orrel/Gui/IEnergyDisplay.h"

namespace Vl::Orrel::Gui {

// Configuration keys: "Energy" 5, "MaxEnergy" 5; plus those of Control.
class VL_DAG_API EnergyDisplay : public IEnergyDisplay, public Control {
    VL_TYPE_DECLARATION(EnergyDisplay)
public:
    EnergyDisplay();
    ~EnergyDisplay() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // --- IEnergyDisplay
    int GetEnergy() override;
    void SetEnergy(int energy) override;
    int GetMaxEnergy() override;
    void SetMaxEnergy(int maximum) override;
    void DecreaseEnergy(int amount) override;
    void IncreaseEnergy(int amount) override;

private:
    int mEnergy = 5;
    int mMaxEnergy = 5;
};

class EnergyDisplay::EnergyDisplayType
    : public Vl::Core::Reflection::ClassType<EnergyDisplay, Control> {
public:
    EnergyDisplayType()
    {
        AddProperty("Energy", &EnergyDisplay::mEnergy);
        AddProperty("MaxEnergy", &EnergyDisplay::mMaxEnergy);
        AddInterface<IEnergyDisplay>();
    }
};

} // namespace Vl::Orrel::Gui
