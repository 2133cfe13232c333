#pragma once
// Reading all of a command's arguments in one call. A command declares a plain struct of its
// arguments and the fields that fill it, in the order it reads them:
//
//     struct SetChecked {
//         ResourceId rid = 0;
//         bool checked = false;
//     };
//     constexpr ArgFields set_checked_args{arg::required("rid", &SetChecked::rid),
//                                          arg::required("checked", &SetChecked::checked)};
//
//     auto in = set_checked_args.read(call.args());
//     if (!in) return fail(in.error());
//
// The fields are read in their listed order and the first that is missing or malformed answers
// the call with the text `Args` gives it, so the order of the list is part of the command's
// behaviour. A field the body does not give leaves its member as the struct initialises it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "support/args.hpp"

namespace vornex {
namespace arg {

// What a read builds: the struct, or the first field's error in its place.
template <class S>
using Read = std::expected<S, std::string>;

// Must be given (and not as `null`, unless `T` reads `null`).
template <class S, class T>
struct Required {
    using Struct = S;
    std::string_view key;
    T S::*member;

    bool fill(const Args& args, Read<S>& out) const {
        auto value = args.required<T>(key);
        if (!value) {
            out = std::unexpected(std::move(value.error()));
            return false;
        }
        (*out).*member = std::move(*value);
        return true;
    }
};

// Absent or `null`: the member is empty, whatever the struct starts it as.
template <class S, class T>
struct Optional {
    using Struct = S;
    std::string_view key;
    std::optional<T> S::*member;

    bool fill(const Args& args, Read<S>& out) const {
        auto value = args.optional<T>(key);
        if (!value) {
            out = std::unexpected(std::move(value.error()));
            return false;
        }
        (*out).*member = std::move(*value);
        return true;
    }
};

// Absent or `null`: the member keeps the value the struct gives it.
template <class S, class T>
struct Defaulted {
    using Struct = S;
    std::string_view key;
    T S::*member;

    bool fill(const Args& args, Read<S>& out) const {
        auto value = args.optional<T>(key);
        if (!value) {
            out = std::unexpected(std::move(value.error()));
            return false;
        }
        if (*value) (*out).*member = std::move(**value);
        return true;
    }
};

template <class S, class T>
constexpr Required<S, T> required(std::string_view key, T S::*member) {
    return {key, member};
}
template <class S, class T>
constexpr Optional<S, T> optional(std::string_view key, std::optional<T> S::*member) {
    return {key, member};
}
template <class S, class T>
constexpr Defaulted<S, T> defaulted(std::string_view key, T S::*member) {
    return {key, member};
}

}  // namespace arg

// The fields of the argument struct `S`, in reading order.
template <class S, class... Fields>
class ArgFields {
    static_assert((std::is_same_v<typename Fields::Struct, S> && ...), "every field fills the same struct");

public:
    constexpr explicit ArgFields(Fields... fields) : fields_(fields...) {}

    // Each field fills its member of the struct in place; the first that fails puts its error there
    // instead and ends the read.
    arg::Read<S> read(const Args& args) const {
        arg::Read<S> out{std::in_place};
        std::apply([&](const auto&... field) { (void)(field.fill(args, out) && ...); }, fields_);
        return out;
    }

private:
    std::tuple<Fields...> fields_;
};

template <class First, class... Rest>
ArgFields(First, Rest...) -> ArgFields<typename First::Struct, First, Rest...>;

}  // namespace vornex
