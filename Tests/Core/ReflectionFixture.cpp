/*
 * Defines the fixture classes' type objects and the GetType overrides that return them. The
 * statics are constructed at load, before any test runs. Animal gets the Color property and
 * IColored; Dog names Animal as parent, with three properties and IShape; Ghost gets no properties
 * or interfaces.
 */
#include "Core/ReflectionFixture.h"

namespace Vl::Tests::Reflection {

using Vl::Core::Reflection::ClassType;

class Animal::AnimalType : public ClassType<Animal> {
public:
    AnimalType()
    {
        AddProperty("Color", &Animal::mColor);
        AddInterface<IColored>();
    }
};

class Dog::DogType : public ClassType<Dog, Animal> {
public:
    DogType()
    {
        AddProperty("Age", &Dog::mAge);
        AddProperty("Weight", &Dog::mWeight);
        // Mode is an enum, so it is exposed through a getter and setter that use the strings "Sit"
        // and "Run"; any other string sets Sit.
        AddProperty(
            "Mode",
            [](const Dog& dog) {
                return boost::any(std::string(dog.mMode == Mode::Sit ? "Sit" : "Run"));
            },
            [](Dog& dog, const boost::any& value) {
                dog.mMode = boost::any_cast<std::string>(value) == "Run" ? Mode::Run : Mode::Sit;
            });
        AddInterface<IShape>();
    }
};

class Ghost::GhostType : public ClassType<Ghost> {
};

Animal::AnimalType Animal::sAnimalType;
Dog::DogType Dog::sDogType;
Ghost::GhostType Ghost::sGhostType;

const IType& Animal::GetType() const
{
    return sAnimalType;
}

const IType& Dog::GetType() const
{
    return sDogType;
}

const IType& Ghost::GetType() const
{
    return sGhostType;
}

} // namespace Vl::Tests::Reflection
