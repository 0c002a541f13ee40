#pragma once
// Key interpolator: a list of keys (a value at a time in seconds, in ascending time order) that
// answers with the value at any time. Values are translations (Vector3) or rotations
// (Quaternion). The kinds are InterpolatorLinear, InterpolatorTCB and InterpolatorBezier.

#include "Core/Debug/Exception.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Vl::Core::Math {

template <typename T, typename V>
class Interpolator {
public:
    // A value at a time. A key made without arguments holds the zero vector or the identity
    // rotation at time 0. Kinds add their own fields in derived key classes.
    class Key {
    public:
        Key() = default;
        Key(T time, const V& value) : Value(value), Time(time) {}
        virtual ~Key() = default;
        virtual V& GetValue() { return Value; }

        V Value = V();
        T Time = T(0);
    };
    using KeyPtr = boost::shared_ptr<Key>;

    virtual ~Interpolator() = default;

    // The value at time (seconds): no key gives V() (zero or identity), one key its value;
    // otherwise the time is clamped to the keys' range and the segment containing it is
    // blended. Writes only the cached segment index.
    virtual V Interpolate(T time) = 0;

    // Appends the shared key (not copied); keys must arrive in ascending order of time.
    // A null key, or one that is not of the kind's key class, throws.
    virtual void AddKey(const KeyPtr& key)
    {
        CheckKey(key);
        Keys.push_back(key);
    }

    // Places the key after the last key whose time is at most the key's time (first when
    // every key is later or there is none).
    virtual void InsertKey(const KeyPtr& key)
    {
        CheckKey(key);
        auto place = std::upper_bound(Keys.begin(), Keys.end(), key->Time,
                                      [](T time, const KeyPtr& k) { return time < k->Time; });
        Keys.insert(place, key);
    }

    const std::vector<KeyPtr>& GetKeys() const { return Keys; }
    std::int32_t GetCurrentSegment() const { return CurrentSegment; }

protected:
    // The segment of a clamped time, for at least two keys.
    struct Segment {
        int index;  // key starting the segment
        T time;     // the time, clamped to the keys' range
        T fraction; // 0 .. 1 across the segment
    };

    // Clamps time, finds its segment starting from the cached one (forwards or backwards) and
    // caches the result. A segment of zero length (two keys at one time) has the fraction 1,
    // so the later key's value is taken instead of dividing 0 by 0.
    Segment Locate(T time)
    {
        const int n = static_cast<int>(Keys.size());
        const T first = Keys.front()->Time;
        const T last = Keys.back()->Time;
        if (time < first) {
            time = first;
        }
        if (time > last) {
            time = last;
        }
        const int c = std::clamp<int>(CurrentSegment, 0, n - 2);
        int s;
        if (Keys[c]->Time < time) {
            s = n - 2;
            for (int j = c + 1; j <= n - 1; ++j) {
                if (time < Keys[j]->Time) {
                    s = j - 1;
                    break;
                }
            }
        } else {
            s = 0;
            for (int j = c; j >= 0; --j) {
                if (time >= Keys[j]->Time) {
                    s = j;
                    break;
                }
            }
        }
        CurrentSegment = s;
        const T span = Keys[s + 1]->Time - Keys[s]->Time;
        const T fraction = span > T(0) ? (time - Keys[s]->Time) / span : T(1);
        return {s, time, fraction};
    }

    // Throws for a null key or one the kind cannot read. Kinds with their own key class
    // override it with RequireKey of that class and their name.
    virtual void CheckKey(const KeyPtr& key) const { RequireKey<Key>(key, "Interpolator"); }

    // The shape every kind's Interpolate shares: V() for no key, the only key's value for one,
    // otherwise blend(segment) for the segment of the clamped time.
    template <typename Blend>
    V InterpolateWith(T time, Blend blend)
    {
        if (Keys.empty()) {
            return V();
        }
        if (Keys.size() == 1) {
            return Keys.front()->GetValue();
        }
        return blend(Locate(time));
    }

    // Interpolate of rotations, the same for every kind: Slerp between the segment's two keys.
    V SlerpBetweenKeys(T time)
    {
        return InterpolateWith(time, [this](const Segment& segment) {
            return Slerp(Keys[segment.index]->GetValue(), Keys[segment.index + 1]->GetValue(),
                         segment.fraction);
        });
    }

    // Throws unless key is a K: a kind reads its own key fields, so a key of another class
    // would be read out of bounds.
    template <typename K>
    static void RequireKey(const KeyPtr& key, const char* kind)
    {
        if (!key) {
            VL_THROW(std::string(kind) + ": null key");
        }
        if (!dynamic_cast<K*>(key.get())) {
            VL_THROW(std::string(kind) + ": key is not of the interpolator's key class");
        }
    }

    // The key at index as the kind's own key class (checked when it was added).
    template <typename K>
    K& KeyAt(int index) const
    {
        return static_cast<K&>(*Keys[index]);
    }

    std::vector<KeyPtr> Keys;
    std::int32_t CurrentSegment = 0;
};

} // namespace Vl::Core::Math
