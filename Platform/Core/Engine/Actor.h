#pragma once
// The base of every configurable object: an identifier, an activity flag, child actors, a message
// map from message names to handlers, and the per-frame update. The host creates actors by type
// name, sets their properties through their type, configures them and updates them every frame.

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/Object.h"
#include "Core/Scripting/ScriptWrapper.h"

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Vl::Core::Engine {

class Actor : public Reflection::Object, public Scripting::ScriptWrapper {
public:
    class ActorType;
    static ActorType sActorType;

    // Handler of one message: the sender's identifier and the value (handlers may change it).
    using MessageHandler = boost::function<void(const Identifier& sender, boost::any& value)>;
    using MessageMap = std::map<std::string, MessageHandler>;
    using ActorPtr = boost::intrusive_ptr<Actor>;

    // A new actor is active, has the empty identifier, no children and an empty message map.
    Actor();
    Actor(const Actor& other);
    Actor& operator=(const Actor& other);
    ~Actor() override;

    // The script class's type when one is attached, else the actor type.
    const Reflection::IType& GetType() const override;

    // Configuration from the actor's chunk; overrides call the base first. reload true means the
    // chunk is applied again to a configured actor. The base keeps the chunk and fills the message
    // map when that has not happened yet.
    virtual void Configure(boost::shared_ptr<Data::Chunk>& chunk, bool reload);
    // One frame; seconds is the time since the last frame. The base does nothing.
    virtual void Update(float seconds);
    // Overrides add their handlers to the message map and then call the base, which marks the map
    // complete. Runs once, before the first message is dispatched or at the first Configure.
    virtual void InitializeMessageMap();

    // Dispatches a message to its handler; a name without a handler is ignored. A value of
    // another type than the handler takes is refused before the handler runs, and a handler
    // that fails to read its value (boost::bad_any_cast) is stopped there: either way the
    // message is dropped and logged with code 2 once per message and value type, and the
    // sender goes on. Other exceptions of a handler reach the caller. The second form copies
    // the value (for temporaries).
    void SendMsg(const Identifier& sender, const std::string& message, boost::any& value);
    void SendMsg(const Identifier& sender, const std::string& message, const boost::any& value);
    // True when the message map has a handler for the name.
    bool HandlesMessage(const std::string& message);
    // The names of the messages that have a handler, in name order (fills the map first).
    std::vector<std::string> GetMessageNames();

    void Activate(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }

    // The identifier other actors find this one by (FindActor). Setting it makes the actor
    // findable under the new text; the empty and "Null" identifiers are never found.
    const Identifier& GetId() const { return mId; }
    void SetId(const Identifier& id);

    // Child actors, held by reference, in the order added (a null child is ignored).
    void AddChild(const ActorPtr& child);
    void RemoveChild(const ActorPtr& child);
    const std::vector<ActorPtr>& GetChildren() const { return mChildren; }
    // The number of children; classes with children of their own kind (scene groups) answer
    // theirs.
    virtual int GetChildrenCount() const { return static_cast<int>(mChildren.size()); }

    // The chunk of the last Configure (null before it).
    const boost::shared_ptr<Data::Chunk>& GetChunk() const { return mChunk; }

protected:
    MessageMap& GetMessageMap() { return mMessages; }
    // Enters or replaces the handler of a message whose value the handler does not read: any
    // value is accepted.
    void AddMessageHandler(const std::string& message, const MessageHandler& handler);
    // Enters or replaces the handler of a message whose value holds a T: a message whose value
    // holds anything else (or nothing) never reaches the handler.
    template <class T>
    void AddMessageHandler(const std::string& message, const MessageHandler& handler)
    {
        AddTypedMessageHandler(message, handler, typeid(T));
    }

private:
    void EnsureMessageMap();
    void AddTypedMessageHandler(const std::string& message, const MessageHandler& handler,
                                const std::type_info& valueType);
    // Logs a dropped message once per message and value type; expected is null when the
    // handler declared no value type.
    void RefuseMessage(const std::string& message, const std::type_info* expected,
                       const std::type_info& held);

    Identifier mId;
    // Creation order among all actors (copies count as created when copied).
    std::uint64_t mSerial = 0;
    bool mActive = true;
    bool mMessageMapReady = false;
    std::vector<ActorPtr> mChildren;
    MessageMap mMessages;
    // The value type each typed handler takes, by message name.
    std::map<std::string, const std::type_info*> mValueTypes;
    // Messages and value types (raw type names) already reported as refused.
    std::set<std::pair<std::string, std::string>> mRefused;
    boost::shared_ptr<Data::Chunk> mChunk;
};

// The live actor with the identifier, or null for none, for the empty and "Null" identifiers,
// and for an actor already being destroyed. With several live actors of one identifier, the one
// created first answers. Actors are indexed by identifier: the lookup takes constant time on
// average, whatever the number of actors.
boost::intrusive_ptr<Actor> FindActor(const Identifier& id);
// Every live actor, in creation order (held by reference).
std::vector<boost::intrusive_ptr<Actor>> GetActors();

} // namespace Vl::Core::Engine
