#pragma once
// One node of a configuration tree: a name, a value text, attributes by key and ordered children.
// Documents are trees of chunks; actors are configured from them.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Core::Data {

class Chunk;
using ChunkPtr = boost::shared_ptr<Chunk>;
using ChunkList = std::vector<ChunkPtr>;

class Chunk {
public:
    // Key and text pairs in the order the keys were first set (a document's order); keys are
    // unique.
    using AttributeMap = std::vector<std::pair<std::string, std::string>>;

    Chunk() = default;
    Chunk(const Chunk&) = default;
    Chunk(Chunk&&) = default;
    Chunk& operator=(const Chunk&) = default;
    Chunk& operator=(Chunk&&) = default;
    // Lets the children go one level after another, not by recursion: a tree of any depth is
    // destroyed without exhausting the stack.
    ~Chunk();

    // A new empty chunk (empty name, empty value, no attributes, no children).
    static ChunkPtr Create();
    // A new chunk with the given name and value text.
    static ChunkPtr Create(const std::string& name, const std::string& value = std::string());

    void SetName(const std::string& name) { mName = name; }
    void SetName(std::string&& name) { mName = std::move(name); }
    const std::string& GetName() const { return mName; }
    void SetValue(const std::string& value) { mValue = value; }
    void SetValue(std::string&& value) { mValue = std::move(value); }
    const std::string& GetValue() const { return mValue; }

    // Attributes: any key and any text, kept in the order their keys were first set. Setting a
    // key again changes its text in place. A missing key reads as the empty text.
    void SetAttribute(const std::string& key, const std::string& value);
    std::string GetAttribute(const std::string& key) const;
    bool HasAttribute(const std::string& key) const;
    void RemoveAttribute(const std::string& key);
    const AttributeMap& GetAttributes() const { return mAttributes; }
    AttributeMap& GetAttributes() { return mAttributes; }

    // Appends a child (a null child is ignored). The chunk shares the child with the caller.
    void Add(const ChunkPtr& child);
    void Add(ChunkPtr&& child);
    // Children in the order they were added: all of them, or those with the given name.
    const ChunkList& GetChildren() const { return mChildren; }
    ChunkList GetChildren(const std::string& name) const;
    const ChunkList& GetChildrenList() const { return mChildren; }
    ChunkList GetChildrenList(const std::string& name) const;
    // The first child with the given name, or null.
    ChunkPtr GetChild(const std::string& name) const;
    size_t GetChildCount() const { return mChildren.size(); }

    // Line in the document the chunk was read from (1-based); 0 for a chunk made in code.
    void SetLine(int line) { mLine = line; }
    int GetLine() const { return mLine; }

    // Deep comparison of name, value, attributes (as key and text pairs, in any order) and
    // children (the line is not compared).
    bool Equals(const Chunk& other) const;

private:
    std::string mName;
    std::string mValue;
    AttributeMap mAttributes;
    ChunkList mChildren;
    int mLine = 0;
};

} // namespace Vl::Core::Data
