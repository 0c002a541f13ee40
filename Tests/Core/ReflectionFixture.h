#pragma once
// Small reflected classes of the test program: a registered base offering one interface, a
// derived class with properties of several kinds and a second interface, and a class that
// cannot be instantiated.

#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <string>

namespace Vl::Tests::Reflection {

using Vl::Core::Reflection::IType;

class IColored : public Vl::Core::Reflection::IUnknown {
public:
    virtual std::string GetColor() const = 0;
};

class IShape : public Vl::Core::Reflection::IUnknown {
public:
    virtual float GetArea() const = 0;
};

class Animal : public Vl::Core::Reflection::Object, public IColored {
public:
    VL_TYPE_DECLARATION(Animal)
    const IType& GetType() const override;
    std::string GetColor() const override { return mColor; }

    std::string mColor = "brown";
};

class Dog : public Animal, public IShape {
public:
    enum class Mode { Sit, Run };

    VL_TYPE_DECLARATION(Dog)
    const IType& GetType() const override;
    float GetArea() const override { return mWeight; }

    int mAge = 3;
    float mWeight = 12.5f;
    Mode mMode = Mode::Sit;
};

// Abstract: its type creates no object.
class Ghost : public Vl::Core::Reflection::Object {
public:
    VL_TYPE_DECLARATION(Ghost)
    const IType& GetType() const override;
    virtual void Haunt() = 0;
};

constexpr const char* AnimalName = "Vl::Tests::Reflection::Animal";
constexpr const char* DogName = "Vl::Tests::Reflection::Dog";
constexpr const char* GhostName = "Vl::Tests::Reflection::Ghost";

} // namespace Vl::Tests::Reflection
