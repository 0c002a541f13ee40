/*
 * Turns a scene document into actors and drives them. Loading makes two passes over the root's
 * children. The first checks that each child is an Actor element with an unused Id and creates it
 * by class name. The second sets each actor's other attributes as properties and configures it.
 * Any load failure releases the actors made so far and rethrows. Where puts the file, line and
 * actor at the front of every message, and Update and Release work over the same list of entries.
 */
#include "Host/Scene.h"

#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/IUniverse.h"

#include <boost/any.hpp>
#include <set>
#include <typeinfo>

namespace Vl::Host {

namespace {

const char* const ActorElement = "Actor";
const char* const ClassKey = "Class";
const char* const IdKey = "Id";

} // namespace

Scene::~Scene()
{
    Release();
}

std::string Scene::Where(const Core::Data::Chunk& chunk) const
{
    std::string where = "Host: " + mFileName + " line " + std::to_string(chunk.GetLine());
    if (chunk.GetName() == ActorElement) {
        std::string id = chunk.GetAttribute(IdKey);
        where += ", actor '" + (id.empty() ? chunk.GetAttribute(ClassKey) : id) + "'";
    }
    return where;
}

void Scene::Load(const std::string& fileName, const std::function<bool()>& stopAsked)
{
    // A scene loads whole or not at all: the actors made before a failure are released.
    try {
        LoadActors(fileName, stopAsked);
    } catch (...) {
        Release();
        throw;
    }
}

void Scene::LoadActors(const std::string& fileName, const std::function<bool()>& stopAsked)
{
    mFileName = fileName;
    Core::Data::Document document;
    try {
        document.LoadDocument(fileName);
    } catch (const Core::Debug::Exception& e) {
        VL_THROW("Host: unable to read scene '" + fileName + "': " + e.what());
    }
    Core::Data::ChunkPtr root = document.GetRoot();

    // Every actor exists before any is configured, so that configuration can bind any of them.
    std::set<std::string> ids;
    for (const Core::Data::ChunkPtr& chunk : root->GetChildren()) {
        if (chunk->GetName() != ActorElement) {
            VL_THROW(Where(*chunk) + ": unexpected element '" + chunk->GetName()
                     + "'; the scene holds Actor elements");
        }
        std::string id = chunk->GetAttribute(IdKey);
        // Empty Ids are not recorded, so any number of actors may leave Id out. Only a non-empty
        // repeat fails.
        if (!id.empty() && !ids.insert(id).second) {
            VL_THROW(Where(*chunk) + ": identifier '" + id + "' is used twice");
        }
        Create(chunk);
    }
    for (Entry& entry : mActors) {
        // This is checked before each actor. A stop leaves the remaining actors created but
        // unconfigured, and Load returns normally with all of them still held.
        if (stopAsked && stopAsked()) {
            return;
        }
        SetProperties(entry);
        try {
            // Properties are set just before Configure, so configuration runs with the document's
            // values in place.
            entry.actor->Configure(entry.chunk, false);
        } catch (const std::exception& e) {
            VL_THROW(Where(*entry.chunk) + ": configuration failed: " + e.what());
        }
    }
}

void Scene::Create(const Core::Data::ChunkPtr& chunk)
{
    std::string className = chunk->GetAttribute(ClassKey);
    if (className.empty()) {
        VL_THROW(Where(*chunk) + ": no Class attribute");
    }
    if (Core::Reflection::GetType(className).Equals(Core::Reflection::NullType())) {
        VL_THROW(Where(*chunk) + ": unknown type '" + className + "'");
    }
    boost::intrusive_ptr<Core::Reflection::IObject> object;
    try {
        object = Core::Reflection::CreateObject(className);
    } catch (const std::exception& e) {
        VL_THROW(Where(*chunk) + ": unable to create '" + className + "': " + e.what());
    }
    // The intrusive pointer takes its own reference, so the actor outlives object. A registered
    // type that is not an Actor gives null here.
    boost::intrusive_ptr<Core::Engine::Actor> actor(dynamic_cast<Core::Engine::Actor*>(object.get()));
    if (!actor) {
        VL_THROW(Where(*chunk) + ": type '" + className + "' is not an actor");
    }
    actor->SetId(Core::Engine::Identifier(chunk->GetAttribute(IdKey)));
    mActors.push_back(Entry{actor, chunk, className});
}

void Scene::SetProperties(Entry& entry)
{
    const Core::Data::Chunk& chunk = *entry.chunk;
    Core::Reflection::IObject* object = entry.actor.get();
    const Core::Reflection::IType& type = object->GetType();
    for (const auto& [key, text] : chunk.GetAttributes()) {
        if (key == ClassKey || key == IdKey) {
            continue;
        }
        boost::any current;
        try {
            // The current value is read only to learn the property's C++ type. An empty result
            // means the type has no property of that name.
            current = type.GetProperty(boost::any(object), key);
        } catch (const std::exception& e) {
            VL_THROW(Where(chunk) + ": property '" + key + "' cannot be read: " + e.what());
        }
        if (current.empty()) {
            VL_THROW(Where(chunk) + ": type '" + entry.className + "' has no property '" + key + "'");
        }
        boost::any value;
        // Example: an int property looks up the registered type for int and converts its text to
        // it. A string property takes the text unchanged.
        std::string typeName = Core::Reflection::ConvertCppTypename(current.type().name());
        if (current.type() == typeid(std::string)) {
            value = text;
        } else {
            const Core::Reflection::IType& target = Core::Reflection::GetType(typeName);
            if (!target.Equals(Core::Reflection::NullType())) {
                value = Core::Reflection::Convert(boost::any(text), target);
            }
        }
        // Empty when no registered type matches the value's type, or when the conversion rejects
        // the text.
        if (value.empty()) {
            VL_THROW(Where(chunk) + ": value '" + text + "' of property '" + key
                     + "' does not convert to " + typeName);
        }
        try {
            type.SetProperty(boost::any(object), key, value);
        } catch (const std::exception& e) {
            VL_THROW(Where(chunk) + ": property '" + key + "' cannot be set to '" + text
                     + "': " + e.what());
        }
    }
}

void Scene::Update(float seconds, int frame)
{
    // The first actor to throw ends the frame, and the actors after it are not updated in that
    // frame.
    for (Entry& entry : mActors) {
        try {
            entry.actor->Update(seconds);
        } catch (const std::exception& e) {
            VL_THROW(Where(*entry.chunk) + ": update of frame " + std::to_string(frame)
                     + " failed: " + e.what());
        }
    }
}

void Scene::CutSceneGraphLinks()
{
    for (Entry& entry : mActors) {
        // Groups drop their children and universes drop their roots, so references the actors hold
        // on each other are let go before mActors empties.
        if (auto group = Core::Reflection::QueryInterfaceOf<Orrel::Dag::IGroup>(entry.actor)) {
            group->RemoveAllChildren();
        }
        if (auto universe = Core::Reflection::QueryInterfaceOf<Orrel::Dag::IUniverse>(entry.actor)) {
            // Roots are removed from the last index down, so each removal leaves the indices still
            // to come unchanged.
            for (int i = universe->GetRootCount(); i > 0; --i) {
                universe->RemoveRoot(i - 1);
            }
        }
    }
}

void Scene::Release()
{
    CutSceneGraphLinks();
    while (!mActors.empty()) {
        mActors.pop_back();
    }
}

} // namespace Vl::Host
