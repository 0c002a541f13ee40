#include "Core/Engine/Actor.h"

#include "Core/Reflection/ClassType.h"

#include <algorithm>

namespace Vl::Core::Engine {

namespace {

// Every actor between construction and destruction, in creation order.
std::vector<Actor*>& LiveActors()
{
    static std::vector<Actor*> actors;
    return actors;
}

void Register(Actor* actor)
{
    LiveActors().push_back(actor);
}

void Unregister(Actor* actor)
{
    auto& actors = LiveActors();
    actors.erase(std::remove(actors.begin(), actors.end(), actor), actors.end());
}

} // namespace

class Actor::ActorType : public Reflection::ClassType<Actor> {
};

Actor::ActorType Actor::sActorType;

Actor::Actor()
{
    Register(this);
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
    Register(this);
}

Actor& Actor::operator=(const Actor& other)
{
    if (this != &other) {
        Scripting::ScriptWrapper::operator=(other);
        mId = other.mId;
        mActive = other.mActive;
        mChildren = other.mChildren;
        mChunk = other.mChunk;
    }
    return *this;
}

Actor::~Actor()
{
    Unregister(this);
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
    // A copy: the handler may replace its own entry while it runs.
    MessageHandler handler = found->second;
    handler(sender, value);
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
}

boost::intrusive_ptr<Actor> FindActor(const Identifier& id)
{
    if (id.IsNull()) {
        return nullptr;
    }
    for (Actor* actor : LiveActors()) {
        // A count of 0 is an actor being destroyed (or one nobody holds yet): handing out a
        // reference to it would delete it a second time.
        if (actor->GetId() == id && actor->GetRefCount() != 0) {
            return boost::intrusive_ptr<Actor>(actor);
        }
    }
    return nullptr;
}

std::vector<boost::intrusive_ptr<Actor>> GetActors()
{
    std::vector<boost::intrusive_ptr<Actor>> result;
    for (Actor* actor : LiveActors()) {
        if (actor->GetRefCount() != 0) {
            result.emplace_back(actor);
        }
    }
    return result;
}

} // namespace Vl::Core::Engine
