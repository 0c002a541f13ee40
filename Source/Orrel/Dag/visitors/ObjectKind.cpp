#include "Orrel/Dag/visitors/ObjectKind.h"

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/IGroup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace Vl::Orrel::Dag::Visitors {

namespace {

// The answer for one class, seen from one place of its ISceneGraphObject part within the whole
// object: the offset of the drawable part from the start of the whole object.
struct Learnt {
    const std::type_info* type = nullptr;
    // Checked too, so that a description made anew at the address of an unloaded one (a plug-in
    // unloaded and another loaded) is not taken for it.
    const char* name = nullptr;
    std::ptrdiff_t from = 0;
    std::ptrdiff_t drawable = 0;
    bool isDrawable = false;
    bool group = false;
};

constexpr std::size_t Slots = 256;

std::size_t SlotOf(const std::type_info* type, std::ptrdiff_t from)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(type) >> 4;
    return std::size_t((bits ^ (bits >> 8) ^ std::uintptr_t(from)) % Slots);
}

} // namespace

ObjectKind KindOf(ISceneGraphObject* object)
{
    if (object == nullptr) {
        return {};
    }
    // The cross-casts depend only on the class of the whole object and on where in it the
    // ISceneGraphObject part lies.
    char* whole = static_cast<char*>(dynamic_cast<void*>(object));
    const std::type_info& type = typeid(*object);
    const std::ptrdiff_t from = reinterpret_cast<char*>(object) - whole;

    thread_local std::array<Learnt, Slots> learnt;
    Learnt& slot = learnt[SlotOf(&type, from)];
    if (slot.type != &type || slot.name != type.name() || slot.from != from) {
        IDrawable* drawable = dynamic_cast<IDrawable*>(object);
        slot.type = &type;
        slot.name = type.name();
        slot.from = from;
        slot.isDrawable = drawable != nullptr;
        slot.drawable = drawable != nullptr ? reinterpret_cast<char*>(drawable) - whole : 0;
        slot.group = dynamic_cast<IGroup*>(object) != nullptr;
        return {drawable, slot.group};
    }
    ObjectKind kind;
    kind.group = slot.group;
    if (slot.isDrawable) {
        kind.drawable = reinterpret_cast<IDrawable*>(whole + slot.drawable);
    }
    return kind;
}

} // namespace Vl::Orrel::Dag::Visitors
