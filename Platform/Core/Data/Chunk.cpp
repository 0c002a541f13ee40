#include "Core/Data/Chunk.h"

#include <boost/make_shared.hpp>

namespace Vl::Core::Data {

ChunkPtr Chunk::Create()
{
    return boost::make_shared<Chunk>();
}

ChunkPtr Chunk::Create(const std::string& name, const std::string& value)
{
    ChunkPtr chunk = Create();
    chunk->SetName(name);
    chunk->SetValue(value);
    return chunk;
}

void Chunk::SetAttribute(const std::string& key, const std::string& value)
{
    mAttributes[key] = value;
}

std::string Chunk::GetAttribute(const std::string& key) const
{
    auto found = mAttributes.find(key);
    return found == mAttributes.end() ? std::string() : found->second;
}

bool Chunk::HasAttribute(const std::string& key) const
{
    return mAttributes.count(key) != 0;
}

void Chunk::RemoveAttribute(const std::string& key)
{
    mAttributes.erase(key);
}

void Chunk::Add(const ChunkPtr& child)
{
    if (child) {
        mChildren.push_back(child);
    }
}

ChunkList Chunk::GetChildren(const std::string& name) const
{
    ChunkList result;
    for (const ChunkPtr& child : mChildren) {
        if (child->GetName() == name) {
            result.push_back(child);
        }
    }
    return result;
}

ChunkList Chunk::GetChildrenList(const std::string& name) const
{
    return GetChildren(name);
}

ChunkPtr Chunk::GetChild(const std::string& name) const
{
    for (const ChunkPtr& child : mChildren) {
        if (child->GetName() == name) {
            return child;
        }
    }
    return ChunkPtr();
}

bool Chunk::Equals(const Chunk& other) const
{
    if (mName != other.mName || mValue != other.mValue || mAttributes != other.mAttributes
        || mChildren.size() != other.mChildren.size()) {
        return false;
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (!mChildren[i]->Equals(*other.mChildren[i])) {
            return false;
        }
    }
    return true;
}

} // namespace Vl::Core::Data
