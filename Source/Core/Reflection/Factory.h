#pragma once
// A table of creators by name.

#include "Core/Reflection/TypeOf.h"

#include <boost/shared_ptr.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Core::Reflection {

// Makes new T-derived objects by name. Creators are kept in registration order and the first
// one bearing a name wins, so registering the same name twice leaves the first in charge.
//     Factory<IVariable> factory;
//     factory.Register<Variable<float>>();            // named GetTypeName<Variable<float>>()
//     factory.Register<Keyboard>("Keyboard");         // named as given
//     IVariable* v = factory.Create(GetTypeName<Variable<float>>()); // caller owns; null if unknown
template <class T>
class Factory {
public:
    class ICreator {
    public:
        explicit ICreator(std::string name) : mName(std::move(name)) {}
        virtual ~ICreator() = default;
        const std::string& GetName() const { return mName; }
        // Slot 0: a new object; the caller owns it.
        virtual T* Create() const = 0;

    private:
        std::string mName;
    };

    template <class U>
    class Creator : public ICreator {
    public:
        Creator() : ICreator(GetTypeName<U>()) {}
        explicit Creator(std::string name) : ICreator(std::move(name)) {}
        T* Create() const override { return new U; }
    };

    // Appends a creator of U named by U's reflection name, or by the given name.
    template <class U>
    void Register() { mCreators.push_back(boost::shared_ptr<ICreator>(new Creator<U>())); }
    template <class U>
    void Register(const std::string& name)
    {
        mCreators.push_back(boost::shared_ptr<ICreator>(new Creator<U>(name)));
    }

    // The first registered creator's new object for the name; null when no creator bears it.
    T* Create(const std::string& name) const
    {
        for (const boost::shared_ptr<ICreator>& creator : mCreators) {
            if (creator->GetName() == name) {
                return creator->Create();
            }
        }
        return nullptr;
    }

    const std::vector<boost::shared_ptr<ICreator>>& GetCreators() const { return mCreators; }

private:
    std::vector<boost::shared_ptr<ICreator>> mCreators;
};

} // namespace Vl::Core::Reflection
