/*
 * Implements the diagnostic provider's COM objects over a tree of named nodes, each holding child
 * nodes and DWORD or text properties. The setters change a process-wide table. An initialised
 * provider copies that table into a shared, read-only tree when it hands out its root container.
 * Every container made from that tree holds it alive and points at one of its nodes, so later
 * table changes never reach containers already handed out. Each provider and container adds one to
 * Live while it exists.
 */
#include "Win32/DxDiag.h"

#include "Win32/ComQuery.h"

#include <cwchar>
#include <map>
#include <memory>
#include <variant>

namespace Win32 {
namespace {

using Value = std::variant<DWORD, std::wstring>;

// std::map keeps names sorted, so the Enum methods number children and properties in sorted name
// order.
struct Node {
    std::map<std::wstring, Node> children;
    std::map<std::wstring, Value> properties;
};

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

Node DefaultTable()
{
    Node root;
    Node& system = root.children[L"DxDiag_SystemInfo"];
    system.properties[L"dwDirectXVersionMajor"] = DWORD{9};
    system.properties[L"dwDirectXVersionMinor"] = DWORD{0};
    system.properties[L"szDirectXVersionLetter"] = std::wstring(L"c");
    system.properties[L"szDirectXVersionLongEnglish"] = std::wstring(L"DirectX 9.0c");
    return root;
}

Node& Table()
{
    static Node table = DefaultTable();
    return table;
}

int& Live()
{
    static int live = 0;
    return live;
}

// Walks a dotted path; creates missing levels when create is set.
Node* Walk(Node& root, const std::wstring& path, bool create)
{
    // Splits on each dot, so "A.B" descends to A and then to B. An empty part, as in "", "A..B" or
    // "A.", answers null even when create is set.
    Node* node = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find(L'.', start);
        std::wstring part = path.substr(start, dot == std::wstring::npos ? std::wstring::npos
                                                                         : dot - start);
        if (part.empty())
            return nullptr;
        auto it = node->children.find(part);
        if (it == node->children.end()) {
            if (!create)
                return nullptr;
            it = node->children.emplace(part, Node{}).first;
        }
        node = &it->second;
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    return node;
}

HRESULT CopyName(const std::wstring& name, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return E_INVALIDARG;
    // The name needs room for its terminator as well: "abc" fits a size of 4 but not a size of 3.
    if (name.size() + 1 > size)
        return static_cast<HRESULT>(0x8007007A); // insufficient buffer
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    return S_OK;
}

template <class Interface>
class DiagObject : public Interface {
public:
    DiagObject() { ++Live(); }
    ~DiagObject() override { --Live(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Win32::AnswerQueryInterface(static_cast<Interface*>(this), iid, object,
                                           [this](REFIID offered) { return Offers(offered); });
    }
    ULONG AddRef() override { return ++mCount; }
    ULONG Release() override
    {
        // A Release with no reference left answers 0 and does not delete the object again.
        if (mCount == 0)
            return 0;
        ULONG count = --mCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    virtual bool Offers(REFIID iid) const = 0;

private:
    // This is the creator's reference: a new object starts at 1, so the pointer handed out needs
    // no extra AddRef.
    ULONG mCount = 1;
};

class Container final : public DiagObject<IDxDiagContainer> {
public:
    Container(std::shared_ptr<const Node> root, const Node* node)
        : mRoot(std::move(root)), mNode(node)
    {
    }

    HRESULT GetNumberOfChildContainers(DWORD* count) override
    {
        if (!count)
            return E_INVALIDARG;
        *count = static_cast<DWORD>(mNode->children.size());
        return S_OK;
    }
    HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD size) override
    {
        if (index >= mNode->children.size())
            return E_INVALIDARG;
        return CopyName(std::next(mNode->children.begin(), index)->first, name, size);
    }
    HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) override
    {
        if (!name || !child)
            return E_INVALIDARG;
        *child = nullptr;
        // With create false, Walk never adds nodes, so the shared tree is only read through this
        // const_cast.
        const Node* node = Walk(const_cast<Node&>(*mNode), name, false);
        if (!node)
            return E_INVALIDARG;
        *child = new Container(mRoot, node);
        return S_OK;
    }
    HRESULT GetNumberOfProps(DWORD* count) override
    {
        if (!count)
            return E_INVALIDARG;
        *count = static_cast<DWORD>(mNode->properties.size());
        return S_OK;
    }
    HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD size) override
    {
        if (index >= mNode->properties.size())
            return E_INVALIDARG;
        return CopyName(std::next(mNode->properties.begin(), index)->first, name, size);
    }
    HRESULT GetProp(LPCWSTR name, VARIANT* value) override
    {
        if (!name || !value)
            return E_INVALIDARG;
        auto it = mNode->properties.find(name);
        if (it == mNode->properties.end())
            return E_INVALIDARG;
        // The caller's variant is cleared first, which frees any BSTR it held, so it must already
        // be initialised. The new BSTR belongs to the caller.
        VariantClear(value);
        if (const DWORD* number = std::get_if<DWORD>(&it->second)) {
            value->vt = VT_UI4;
            value->ulVal = *number;
        } else {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(std::get<std::wstring>(it->second).c_str());
        }
        return S_OK;
    }

protected:
    bool Offers(REFIID iid) const override { return iid == IID_IDxDiagContainer; }

private:
    std::shared_ptr<const Node> mRoot;
    const Node* mNode;
};

class Provider final : public DiagObject<IDxDiagProvider> {
public:
    HRESULT Initialize(DXDIAG_INIT_PARAMS* params) override
    {
        // dwSize must equal the structure's size and the header version must be
        // DXDIAG_DX9_SDK_VERSION. A second valid call fails and changes nothing.
        if (!params || params->dwSize != sizeof(DXDIAG_INIT_PARAMS) ||
            params->dwDxDiagHeaderVersion != DXDIAG_DX9_SDK_VERSION)
            return E_INVALIDARG;
        if (mInitialized)
            return static_cast<HRESULT>(0x800704DF); // already initialised
        mInitialized = true;
        return S_OK;
    }
    HRESULT GetRootContainer(IDxDiagContainer** root) override
    {
        if (!root)
            return E_INVALIDARG;
        *root = nullptr;
        if (!mInitialized)
            return static_cast<HRESULT>(0x80004005);
        // Containers read this copy, not the live table, so a SetUInt made after this call is
        // invisible to them.
        auto table = std::make_shared<const Node>(Table());
        *root = new Container(table, table.get());
        return S_OK;
    }

protected:
    bool Offers(REFIID iid) const override { return iid == IID_IDxDiagProvider; }

private:
    bool mInitialized = false;
};

} // namespace

void DxDiag::SetUInt(const std::string& container, const std::string& name, DWORD value)
{
    // Creates any containers missing on the path. An invalid path such as "A..B" makes the call do
    // nothing.
    if (Node* node = Walk(Table(), Widen(container), true))
        node->properties[Widen(name)] = value;
}

void DxDiag::SetString(const std::string& container, const std::string& name,
                       const std::wstring& value)
{
    if (Node* node = Walk(Table(), Widen(container), true))
        node->properties[Widen(name)] = value;
}

void DxDiag::Remove(const std::string& container, const std::string& name)
{
    // Never creates containers; an unknown container or property name is ignored.
    if (Node* node = Walk(Table(), Widen(container), false))
        node->properties.erase(Widen(name));
}

void DxDiag::Reset() { Table() = DefaultTable(); }

int DxDiag::LiveObjects() { return Live(); }

HRESULT DxDiag::Create(REFIID iid, void** object)
{
    // The provider starts with 1 reference. A successful QueryInterface adds one, and Release then
    // drops the creator's, leaving the single reference with the caller. For an unknown iid no
    // reference is added, so Release deletes the provider and Live returns to its earlier value.
    auto* provider = new Provider;
    HRESULT result = provider->QueryInterface(iid, object);
    provider->Release();
    return result;
}

} // namespace Win32
