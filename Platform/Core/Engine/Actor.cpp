#include "Core/Engine/Actor.h"

#include "Core/Engine/ActorSerial.h"

#include "Core/Debug/Log.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/TypeName.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace Vl::Core::Engine {

namespace {

// Every actor between construction and destruction: in creation order, and by identifier (the
// actors of one identifier in creation order). Creating, renaming and destroying an actor take
// logarithmic time, finding one by identifier constant time on average. Never destroyed, so
// actors that outlive the other statics still unregister safely.
struct Registry {
    std::uint64_t nextSerial = 1;
    std::map<std::uint64_t, Actor*> byCreation;
    std::unordered_map<std::string, std::map<std::uint64_t, Actor*>> byId;

    static bool Indexed(const Identifier& id) { return !id.IsNull(); }

    void Index(const Identifier& id, std::uint64_t serial, Actor* actor)
    {
        if (Indexed(id)) {
            byId[id.GetText()].emplace(serial, actor);
        }
    }

    void Unindex(const Identifier& id, std::uint64_t serial)
    {
        if (!Indexed(id)) {
            return;
        }
        const auto found = byId.find(id.GetText());
        if (found == byId.end()) {
            return;
        }
        found->second.erase(serial);
        if (found->second.empty()) {
            byId.erase(found);
        }
    }
};

// Value types in messages, as a reader of the log knows them.
std::string ValueTypeName(const std::type_info& type)
{
    return type == typeid(std::string) ? "std::string"
                                       : Reflection::ConvertCppTypename(type.name());
}

Registry& Actors()
{
    static Registry* const registry = new Registry();
    return *registry;
}

std::uint64_t Register(Actor* actor, const Identifier& id)
{
    Registry& registry = Actors();
    const std::uint64_t serial = registry.nextSerial++;
    registry.byCreation.emplace(serial, actor);
    registry.Index(id, serial, actor);
    return serial;
}

void Unregister(std::uint64_t serial, const Identifier& id)
{
    Registry& registry = Actors();
    registry.byCreation.erase(serial);
    registry.Unindex(id, serial);
}

} // namespace

class Actor::ActorType : public Reflection::ClassType<Actor> {
};

Actor::ActorType Actor::sActorType;

Actor::Actor()
{
    mSerial = Register(this, mId);
}

Actor::Actor(const Actor& other)
    : Reflection::RefCount(other),
      Reflection::Object(other),
      Scripting::ScriptWrapper(other),
      mId(other.mId),
      mActive(other.mActive),
      mChildren(other.mChildren),
      mChunk(other.mChunk)
{
    // Handlers are bound to their own object, so a copy builds its own map.
    mSerial = Register(this, mId);
}

Actor& Actor::operator=(const Actor& other)
{
    if (this != &other) {
        Scripting::ScriptWrapper::operator=(other);
        SetId(other.mId);
        mActive = other.mActive;
        mChildren = other.mChildren;
        mChunk = other.mChunk;
    }
    return *this;
}

Actor::~Actor()
{
    Unregister(mSerial, mId);
}

void Actor::SetId(const Identifier& id)
{
    Registry& registry = Actors();
    registry.Unindex(mId, mSerial);
    mId = id;
    registry.Index(mId, mSerial, this);
}

const Reflection::IType& Actor::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sActorType;
}

void Actor::Configure(boost::shared_ptr<Data::Chunk>& chunk, bool /*reload*/)
{
    mChunk = chunk;
    EnsureMessageMap();
}

void Actor::Update(float /*seconds*/)
{
}

void Actor::InitializeMessageMap()
{
    mMessageMapReady = true;
}

void Actor::EnsureMessageMap()
{
    if (!mMessageMapReady) {
        InitializeMessageMap();
        mMessageMapReady = true;
    }
}

void Actor::SendMsg(const Identifier& sender, const std::string& message, boost::any& value)
{
    EnsureMessageMap();
    auto found = mMessages.find(message);
    if (found == mMessages.end() || !found->second) {
        return;
    }
    const auto typed = mValueTypes.find(message);
    if (typed != mValueTypes.end() && value.type() != *typed->second) {
        RefuseMessage(message, typed->second, value.type());
        return;
    }
    // A copy: the handler may replace its own entry while it runs.
    MessageHandler handler = found->second;
    try {
        handler(sender, value);
    } catch (const boost::bad_any_cast&) {
        // A handler entered without its value type read a value it does not take.
        RefuseMessage(message, nullptr, value.type());
    }
}

void Actor::RefuseMessage(const std::string& message, const std::type_info* expected,
                          const std::type_info& held)
{
    if (!mRefused.emplace(message, held.name()).second) {
        return;
    }
    std::string text = "Actor '" + mId.GetText() + "' (" + GetType().GetName() +
                       ") refused the message '" + message + "' ";
    text += held == typeid(void) ? "without a value" : "with a value of type " + ValueTypeName(held);
    text += expected != nullptr ? ": it takes a value of type " + ValueTypeName(*expected)
                                : ": its handler cannot read that value";
    VL_LOG(2, text);
}

void Actor::SendMsg(const Identifier& sender, const std::string& message, const boost::any& value)
{
    boost::any copy = value;
    SendMsg(sender, message, copy);
}

bool Actor::HandlesMessage(const std::string& message)
{
    EnsureMessageMap();
    return mMessages.count(message) != 0;
}

std::vector<std::string> Actor::GetMessageNames()
{
    EnsureMessageMap();
    std::vector<std::string> names;
    for (const auto& [name, handler] : mMessages) {
        if (handler) {
            names.push_back(name);
        }
    }
    return names;
}

void Actor::AddChild(const ActorPtr& child)
{
    if (child) {
        mChildren.push_back(child);
    }
}

void Actor::RemoveChild(const ActorPtr& child)
{
    mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
}

void Actor::AddMessageHandler(const std::string& message, const MessageHandler& handler)
{
    mMessages[message] = handler;
    mValueTypes.erase(message);
}

void Actor::AddTypedMessageHandler(const std::string& message, const MessageHandler& handler,
                                   const std::type_info& valueType)
{
    mMessages[message] = handler;
    mValueTypes.insert_or_assign(message, &valueType);
}

boost::intrusive_ptr<Actor> FindActor(const Identifier& id)
{
    if (id.IsNull()) {
        return nullptr;
    }
    const Registry& registry = Actors();
    const auto found = registry.byId.find(id.GetText());
    if (found == registry.byId.end()) {
        return nullptr;
    }
    for (const auto& [serial, actor] : found->second) {
        // A count of 0 is an actor being destroyed (or one nobody holds yet): handing out a
        // reference to it would delete it a second time.
        if (actor->GetRefCount() != 0) {
            return boost::intrusive_ptr<Actor>(actor);
        }
    }
    return nullptr;
}

std::vector<boost::intrusive_ptr<Actor>> GetActors()
{
    std::vector<boost::intrusive_ptr<Actor>> result;
    result.reserve(Actors().byCreation.size());
    for (const auto& [serial, actor] : Actors().byCreation) {
        if (actor->GetRefCount() != 0) {
            result.emplace_back(actor);
        }
    }
    return result;
}

unsigned long long GetSerial(const Actor& actor)
{
    // Serials are never reused, so the live table answers by address; a rare call (binding).
    for (const auto& [serial, live] : Actors().byCreation) {
        if (live == &actor) {
            return serial;
        }
    }
    return 0;
}

} // namespace Vl::Core::Engine
