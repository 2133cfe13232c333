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

std::expected<ResourceId, std::string> ResourceTable::add(std::shared_ptr<Resource> object) {
    std::lock_guard guard(lock_);
    return add_locked(std::move(object));
}

std::expected<ResourceId, std::string> ResourceTable::add_locked(std::shared_ptr<Resource> object) {
    if (auto filed = ids_.find(object.get()); filed != ids_.end()) return filed->second;
    if (entries_.size() >= limits::resources_per_table) return std::unexpected(resource_table_full());
    ResourceId id = random_u32();
    while (entries_.contains(id)) id = random_u32();
    ids_.emplace(object.get(), id);
    entries_.emplace(id, std::move(object));
    return id;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::find(ResourceId id, ResourceKind kind) const {
    std::lock_guard guard(lock_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second->resource_kind() != kind) return std::unexpected(invalid_resource_id(id));
    return it->second;
}

bool ResourceTable::close(ResourceId id) {
    std::shared_ptr<Resource> released;
    {
        std::lock_guard guard(lock_);
        auto it = entries_.find(id);
        if (it == entries_.end()) return false;
        released = std::move(it->second);
        entries_.erase(it);
        ids_.erase(released.get());
    }
    return true;
}

std::size_t ResourceTable::size() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

}  // namespace vornex
