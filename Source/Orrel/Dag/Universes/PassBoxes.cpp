/*
 * Holds marker boxes back while any PassBoxes scope is open and draws them when the owning scope
 * asks. DrawMarkerBox draws at once when no pass is open; otherwise it appends to one list shared
 * by nested passes. Each PassBoxes remembers the list length when it is constructed, so Draw takes
 * only the entries added since then, and the destructor drops any that were not drawn. Scopes must
 * close in the reverse order of opening for these index marks to hold.
 */
#include "Orrel/Dag/Universes/PassBoxes.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Shader/BoxDrawing.h"

#include <vector>

namespace Vl::Orrel::Dag::Universes {

namespace {

struct KeptBox {
    Vl::Core::Math::Box<float> box;
    Vl::Core::Math::Matrix4x4<float> matrix;
    Vl::Core::Math::Vector4<float> colour;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device;
    bool solid = false;
};

// The boxes of every open pass, the innermost pass's last; rendering runs on the host's thread.
std::vector<KeptBox>& Kept()
{
    static std::vector<KeptBox> kept;
    return kept;
}

int gOpenPasses = 0;

} // namespace

void DrawMarkerBox(const Vl::Core::Math::Box<float>& box,
                   const Vl::Core::Math::Matrix4x4<float>& matrix,
                   const Vl::Core::Math::Vector4<float>& colour,
                   const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device, bool solid)
{
    // A null device draws nothing and keeps nothing.
    if (!device) {
        return;
    }
    if (gOpenPasses > 0) {
        Kept().push_back({box, matrix, colour, device, solid});
        return;
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> target = device;
    Vl::Orrel::Shader::DrawBox(box, matrix, colour, target, solid);
}

PassBoxes::PassBoxes() : mFirst(Kept().size())
{
    ++gOpenPasses;
}

PassBoxes::~PassBoxes()
{
    // Undrawn boxes of this pass are discarded; with mFirst 2 and five boxes kept, entries 2 to 4
    // go.
    if (Kept().size() > mFirst) {
        Kept().resize(mFirst);
    }
    --gOpenPasses;
}

void PassBoxes::Draw()
{
    // Taken out first: what the drawing does cannot disturb the list.
    std::vector<KeptBox>& kept = Kept();
    if (kept.size() <= mFirst) {
        return;
    }
    std::vector<KeptBox> mine(kept.begin() + std::ptrdiff_t(mFirst), kept.end());
    kept.resize(mFirst);
    for (KeptBox& entry : mine) {
        Vl::Orrel::Shader::DrawBox(entry.box, entry.matrix, entry.colour, entry.device, entry.solid);
    }
}

// Counts the boxes of every open pass, not only this pass's boxes.
std::size_t PassBoxes::GetPendingCount()
{
    return Kept().size();
}

} // namespace Vl::Orrel::Dag::Universes
