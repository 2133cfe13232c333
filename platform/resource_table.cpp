/*
 * Keeps shared resources under random ids, within a limit on entries and one on bytes. An object
 * may be filed under several ids: each takes an entry, but its bytes count once, from its first
 * add() until the close() of its last id. One lock guards the entries, the per-object id counts
 * and the byte total, so they change together.
 */
#include "platform/resource_table.hpp"

#include "support/format.hpp"
#include "support/limits.hpp"
#include "support/random.hpp"

namespace vornex {

std::string invalid_resource_id(ResourceId id) {
    return fmt::format("The resource id {} is invalid.", id);
}

std::string resource_table_full() {
    return fmt::format("too many resources: a web view may hold {} at once; close some first",
                       limits::resources_per_table);
}

std::string resource_table_bytes_full() {
    return fmt::format("too many resources: a web view may hold {} bytes of images at once; close some first",
                       limits::resource_bytes_per_table);
}

std::expected<ResourceId, std::string> ResourceTable::add(std::shared_ptr<Resource> object) {
    std::lock_guard guard(lock_);
    if (entries_.size() >= limits::resources_per_table) return std::unexpected(resource_table_full());
    auto filed = filings_.find(object.get());
    if (filed == filings_.end()) {
        const auto bytes = object->held_bytes();
        // Compares with the room left, as adding first could overflow; the total never exceeds the
        // limit, so the subtraction cannot wrap.
        if (bytes > limits::resource_bytes_per_table - held_bytes_) return std::unexpected(resource_table_bytes_full());
        held_bytes_ += bytes;
        filed = filings_.emplace(object.get(), 0).first;
    }
    ++filed->second;
    ResourceId id = random_u32();
    while (entries_.contains(id)) id = random_u32();
    entries_.emplace(id, std::move(object));
    return id;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::find(ResourceId id, ResourceKind kind) const {
    std::lock_guard guard(lock_);
    auto it = entries_.find(id);
    // A wrong kind gives the same error as an unknown id.
    if (it == entries_.end() || it->second->resource_kind() != kind) return std::unexpected(invalid_resource_id(id));
    return it->second;
}

bool ResourceTable::close(ResourceId id) {
    // Outlives the guard below, so if this is the last reference, the destructor runs after
    // unlocking.
    std::shared_ptr<Resource> released;
    {
        std::lock_guard guard(lock_);
        auto it = entries_.find(id);
        if (it == entries_.end()) return false;
        released = std::move(it->second);
        entries_.erase(it);
        // With two ids for 100 bytes, the first close frees none, the second all 100.
        if (auto filed = filings_.find(released.get()); filed != filings_.end() && --filed->second == 0) {
            held_bytes_ -= released->held_bytes();
            filings_.erase(filed);
        }
    }
    return true;
}

std::size_t ResourceTable::size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

std::size_t ResourceTable::held_bytes() const {
    std::lock_guard guard(lock_);
    return held_bytes_;
}

}  // namespace vornex
