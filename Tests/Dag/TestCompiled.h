#pragma once
// Compiled objects for the bucket, culler and universe tests.

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Shader/ICompiled.h"

#include <boost/function.hpp>
#include <string>
#include <utility>
#include <vector>

namespace DagTest {

// One Apply or Draw of a compiled object: its tag and the set it was applied with.
struct DrawEvent {
    std::string what; // "Apply" or "Draw"
    int tag;
    const Vl::Orrel::Shader::VariableSet* set;
};

// Adds itself to the bucket when submitted (after running the optional hook); Draw issues a
// Draw(tag, 0) on the device, which the recording device records and does nothing for.
class TestCompiled : public Vl::Orrel::Shader::ICompiled {
public:
    TestCompiled(int tag, int sortKey, std::vector<DrawEvent>* events = nullptr)
        : tag(tag), sortKey(sortKey), events(events) {}

    int GetSortKey() const override { return sortKey; }
    void Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override
    {
        if (events) {
            events->push_back({"Apply", tag, set.get()});
        }
    }
    void Submit(boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>&,
                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>&,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>&,
                boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& set) override
    {
        ++submissions;
        if (onSubmit) {
            onSubmit();
        }
        boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> self(this);
        bucket->Add(self, set);
    }
    void Draw(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) override
    {
        if (events) {
            events->push_back({"Draw", tag, nullptr});
        }
        device->Draw(tag, 0);
    }

    int tag;
    int sortKey;
    std::vector<DrawEvent>* events;
    int submissions = 0;
    boost::function<void()> onSubmit;
};

// A second class, for the bucket's class filter.
class ShadowTestCompiled : public TestCompiled {
public:
    using TestCompiled::TestCompiled;
};

} // namespace DagTest
