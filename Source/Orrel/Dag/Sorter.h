#pragma once
// The visible drawables of one render pass, each with the world transform it was reached by.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/RefCount.h"

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <map>
#include <vector>

namespace Vl::Orrel::Dag {

class IDrawable;
namespace Leafs {
class Light;
}

// A drawable reached through several paths is entered once per path. Entries are ordered by
// the drawable's identity (address), which groups the entries of one drawable in the order they
// were added and carries no other meaning.
//
// A pass enters every visible drawable, so the entries are kept in a vector in the order added
// (its memory reused from pass to pass); the ordered form is made only when someone asks for it.
class VL_DAG_API Sorter : public Vl::Core::Reflection::RefCount {
public:
    using Entries = std::multimap<boost::intrusive_ptr<IDrawable>, Vl::Core::Math::Matrix4x4<float>>;
    using Entry = std::pair<boost::intrusive_ptr<IDrawable>, Vl::Core::Math::Matrix4x4<float>>;
    // Receives a copy of the entries and answers them in the order wanted.
    using SortFunction = boost::function<Entries(Entries)>;
    // Tells the lights among the drawables.
    using LightTest = boost::function<bool(IDrawable&)>;

    // Lights are the light leaves (IsLightLeaf).
    Sorter();
    // Lights are the drawables the test accepts.
    explicit Sorter(LightTest lightTest);
    Sorter(const Sorter& other);
    Sorter& operator=(const Sorter& other);
    ~Sorter() override;

    virtual void Clear();
    // Inserts the pair after the existing entries of the same drawable.
    virtual void Add(boost::intrusive_ptr<IDrawable>& drawable,
                     const Vl::Core::Math::Matrix4x4<float>& world);
    // The function's answer for a copy of the entries; the entries themselves do not change.
    // An empty function throws boost::bad_function_call.
    virtual Entries GetSorted(SortFunction& function);
    // At most `count` lights among the entries, nearest to the drawable's position first (squared
    // distance, ties in entry order). With no more lights than `count` every light in entry order;
    // with count 0 or less none. A light entered several times counts several times: each entry
    // of a light leaf is the light at the place its matrix stands for (Light::PositionAt), and
    // every light leaf answered is put at its place nearest the drawable (Light::MoveTo), so an
    // object lit by a lamp shown at several places is lit from the nearest of them.
    virtual std::vector<boost::intrusive_ptr<IDrawable>>
    GetNearestLights(boost::intrusive_ptr<IDrawable> drawable, int count);

    // The entries in their order (by drawable identity, each drawable's in the order added).
    // Made on the first call after a change; the reference holds until the next Add or Clear.
    const Entries& GetEntries() const;
    // The entries in the order they were added.
    const std::vector<Entry>& GetAdded() const { return mAdded; }
    void SetLightTest(LightTest lightTest);

    // True for the engine's light leaf (Vl::Orrel::Dag::Leafs::Light) and any class derived from it.
    static bool IsLightLeaf(IDrawable& drawable);

private:
    std::vector<Entry> mAdded;
    // The ordered form of mAdded, valid while mOrderedValid.
    mutable Entries mOrdered;
    mutable bool mOrderedValid = true;
    // The entries that are lights, in entry order, kept as entries are added so that the
    // per-object light search does not walk every entry; with each the light leaf it is, if any.
    struct LightEntry {
        Entry entry;
        Leafs::Light* leaf;
    };
    std::vector<LightEntry> mLights;
    LightTest mLightTest;
};

} // namespace Vl::Orrel::Dag
