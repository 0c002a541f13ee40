#pragma once
// An energy display drawn as a row of hearts: one full heart per unit of energy, then one empty
// heart per missing unit.

#include "Orrel/Gui/EnergyDisplay.h"

namespace Vl::Orrel::Gui {

// Configuration key: "EmptyHeartTexture" (a texture provider actor); the full heart is the item's
// "Texture". Each heart is "Size" large, the row starts at "Position".
class VL_DAG_API HeartEnergyDisplay : public EnergyDisplay {
    VL_TYPE_DECLARATION(HeartEnergyDisplay)
public:
    // The most hearts one row draws (full ones first): an energy of millions would otherwise
    // stall every frame on quads that lie far off the screen.
    static constexpr int MaximumHearts = 1000;

    HeartEnergyDisplay();
    ~HeartEnergyDisplay() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    // Control's first; then binds the empty-heart texture. A missing actor is logged at code 1
    // ("Warning: No empty heart texture has been set!"); an actor without a texture provider
    // leaves it null silently.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Blending on (source alpha), then the hearts; children are not drawn.
    void Draw(IDevice2d* device) override;

private:
    Vl::Core::Engine::Identifier mEmptyHeartId;
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> mEmptyHeart;
};

class HeartEnergyDisplay::HeartEnergyDisplayType
    : public Vl::Core::Reflection::ClassType<HeartEnergyDisplay, EnergyDisplay> {
public:
    HeartEnergyDisplayType() { AddProperty("EmptyHeartTexture", &HeartEnergyDisplay::mEmptyHeartId); }
};

} // namespace Vl::Orrel::Gui
