#pragma once
// Native objects handed to the page by number. The page never holds an object, only a random
// 32-bit id into the table of the web view it called from (or, for `close`, of its window or
// the application).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vornex {

using ResourceId = std::uint32_t;

// What an entry is; a lookup asks for one kind and treats every other kind as absent.
enum class ResourceKind { Image, Menu, Submenu, MenuItem, Predefined, Check, Icon };

class Resource {
public:
    virtual ~Resource() = default;
    virtual ResourceKind resource_kind() const = 0;
    // The bytes of page data the object holds for as long as it lives (an image's pixels), fixed
    // when it is made.
    virtual std::size_t held_bytes() const { return 0; }
};

// "The resource id {} is invalid."
std::string invalid_resource_id(ResourceId id);
// The refusals of an object that a full table cannot take: by count, and by bytes held.
std::string resource_table_full();
std::string resource_table_bytes_full();

class ResourceTable {
public:
    ResourceTable() = default;
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    // Files the object under a fresh random id, every time: an object handed out twice has two
    // ids, and closing one leaves the other. Refused when the table holds its bound of ids, or
    // when a new object would take its bytes past theirs (an object filed already costs no more
    // bytes).
    std::expected<ResourceId, std::string> add(std::shared_ptr<Resource> object);

    // The entry under `id` if it is of `kind`.
    std::expected<std::shared_ptr<Resource>, std::string> find(ResourceId id, ResourceKind kind) const;

    // Typed lookup for a kind whose entries are all of class T.
    template <class T>
    std::expected<std::shared_ptr<T>, std::string> get(ResourceId id, ResourceKind kind) const {
        auto found = find(id, kind);
        if (!found) return std::unexpected(found.error());
        auto typed = std::dynamic_pointer_cast<T>(*found);
        if (!typed) return std::unexpected(invalid_resource_id(id));
        return typed;
    }

    // Drops the entry; false when there is none. The object itself is released after the table's
    // lock is, so its destructor may take other locks.
    bool close(ResourceId id);

    std::size_t size() const;
    // The bytes held by the distinct objects of the table.
    std::size_t held_bytes() const;

private:
    mutable std::mutex lock_;
    std::map<ResourceId, std::shared_ptr<Resource>> entries_;
    // How many ids each object is filed under.
    std::map<const Resource*, std::size_t> filings_;
    std::size_t held_bytes_ = 0;
};

}  // namespace vornex
