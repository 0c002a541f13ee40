/*
 * Implements Chunk's members. The destructor flattens the tree into a work list instead of
 * recursing. Attributes are found by a linear key search over ordered pairs, and children are
 * looked up by name in the order they were added. Equals compares sizes first and sorts copies of
 * the attributes only when their orders differ.
 */
#include "Core/Data/Chunk.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace Vl::Core::Data {

Chunk::~Chunk()
{
    // Swapping empties mChildren first, so the chunk's own vector destructor later finds nothing
    // to free.
    ChunkList pending;
    pending.swap(mChildren);
    while (!pending.empty()) {
        ChunkPtr child = std::move(pending.back());
        pending.pop_back();
        // The last owner of the child: its children are taken over here, so that destroying it
        // destroys no tree below it.
        if (child.use_count() == 1) {
            for (ChunkPtr& grandchild : child->mChildren) {
                pending.push_back(std::move(grandchild));
            }
            child->mChildren.clear();
        }
    }
}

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

namespace {

template <class Attributes>
auto FindAttribute(Attributes& attributes, const std::string& key)
{
    // A linear search; since keys are unique, the first match is the only one.
    return std::find_if(attributes.begin(), attributes.end(),
                        [&key](const auto& attribute) { return attribute.first == key; });
}

} // namespace

void Chunk::SetAttribute(const std::string& key, const std::string& value)
{
    const auto found = FindAttribute(mAttributes, key);
    if (found != mAttributes.end()) {
        found->second = value;
    } else {
        // New keys go to the end, which keeps the order in which keys were first set.
        mAttributes.emplace_back(key, value);
    }
}

std::string Chunk::GetAttribute(const std::string& key) const
{
    const auto found = FindAttribute(mAttributes, key);
    // Returns a copy, so the text stays valid after the attribute changes or is removed.
    return found == mAttributes.end() ? std::string() : found->second;
}

bool Chunk::HasAttribute(const std::string& key) const
{
    return FindAttribute(mAttributes, key) != mAttributes.end();
}

void Chunk::RemoveAttribute(const std::string& key)
{
    const auto found = FindAttribute(mAttributes, key);
    if (found != mAttributes.end()) {
        mAttributes.erase(found);
    }
}

void Chunk::Add(const ChunkPtr& child)
{
    if (child) {
        mChildren.push_back(child);
    }
}

void Chunk::Add(ChunkPtr&& child)
{
    if (child) {
        mChildren.push_back(std::move(child));
    }
}

ChunkList Chunk::GetChildren(const std::string& name) const
{
    ChunkList result;
    for (const ChunkPtr& child : mChildren) {
        // No child is null, because Add drops null pointers.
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
    if (mName != other.mName || mValue != other.mValue
        || mAttributes.size() != other.mAttributes.size()
        || mChildren.size() != other.mChildren.size()) {
        return false;
    }
    // When both lists are in the same order they compare without copying. Otherwise sorted copies
    // are compared, so {(a,1),(b,2)} equals {(b,2),(a,1)}.
    if (mAttributes != other.mAttributes) {
        AttributeMap mine = mAttributes;
        AttributeMap theirs = other.mAttributes;
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        if (mine != theirs) {
            return false;
        }
    }
    // Children must match position by position, and the recursion goes as deep as the tree.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (!mChildren[i]->Equals(*other.mChildren[i])) {
            return false;
        }
    }
    return true;
}

} // namespace Vl::Core::Data
