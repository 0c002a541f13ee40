#pragma once
// A configured scene: the actors of a configuration document, created by type name, given their
// properties, configured and updated frame by frame in document order.
//
// Document form: a root element holding one <Actor Class="registered type name" Id="identifier"
// .../> per actor. Every other attribute is a property, converted from text to the type of the
// property's current value; child elements are the actor's child chunks, handed to Configure
// with the actor's chunk as they stand.

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <functional>
#include <vector>

namespace Vl::Host {

class Scene {
public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Loads the document and creates every actor, then sets the properties of each and configures
    // it, in document order. Every failure throws Vl::Core::Debug::Exception with a message that
    // names the document, the line and the actor; the actors made so far are then released.
    // When stopAsked answers true before an actor is configured (the run is being stopped), the
    // actors left are not configured: a start that takes long (a browser per page capture) ends
    // at the next actor.
    void Load(const std::string& fileName, const std::function<bool()>& stopAsked = {});
    // One frame: every actor's Update(seconds) in document order. An exception of an actor is
    // thrown again naming the actor.
    void Update(float seconds, int frame);
    // Releases every actor, the last one first, after cutting the links of the scene graph
    // (groups and their children, universes and their roots hold each other).
    void Release();

    size_t GetActorCount() const { return mActors.size(); }

private:
    struct Entry {
        boost::intrusive_ptr<Core::Engine::Actor> actor;
        Core::Data::ChunkPtr chunk;
        std::string className;
    };

    void LoadActors(const std::string& fileName, const std::function<bool()>& stopAsked);
    void Create(const Core::Data::ChunkPtr& chunk);
    void SetProperties(Entry& entry);
    std::string Where(const Core::Data::Chunk& chunk) const;
    void CutSceneGraphLinks();

    std::string mFileName;
    std::vector<Entry> mActors;
};

} // namespace Vl::Host
