// ArgFields: what each kind of field leaves in the struct for an absent, null or given member, and
// which field's error answers a body with several faults.
#include <gtest/gtest.h>

#include "support/arg_fields.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

struct Probe {
    std::string name = "unset";
    std::optional<std::uint32_t> count = 99;
    std::uint32_t limit = 7;
    bool operator==(const Probe&) const = default;
};
constexpr ArgFields probe_args{arg::required("name", &Probe::name), arg::optional("count", &Probe::count),
                               arg::defaulted("limit", &Probe::limit)};

TEST(ArgFields, FillsEachKindOfFieldFromAbsentNullOrGivenMembers) {
    const std::pair<Json, Probe> cases[] = {
        // An optional field is empty when not given, whatever the struct starts with.
        {{{"name", "a"}}, {"a", std::nullopt, 7}},
        {{{"name", "a"}, {"count", nullptr}, {"limit", nullptr}}, {"a", std::nullopt, 7}},
        {{{"name", "a"}, {"count", 3}, {"limit", 9}}, {"a", 3, 9}},
        {{{"name", "a"}, {"count", 0}, {"limit", 0}}, {"a", 0, 0}},
    };
    for (const auto& [body, expected] : cases) {
        auto read = probe_args.read(Args("probe", body));
        ASSERT_TRUE(read) << body << ": " << read.error();
        EXPECT_EQ(*read, expected) << body;
    }
}

TEST(ArgFields, AnswersTheFirstFaultyFieldInListedOrder) {
    const std::pair<Payload, std::string> cases[] = {
        {Json{{"count", "x"}}, "invalid args `name` for command `probe`: command probe missing required key name"},
        {Json{{"name", nullptr}}, "invalid args `name` for command `probe`: invalid type: null, expected a string"},
        {Json{{"name", "a"}, {"count", "x"}, {"limit", "y"}},
         R"(invalid args `count` for command `probe`: invalid type: string "x", expected u32)"},
        {Json{{"name", "a"}, {"limit", -1}},
         "invalid args `limit` for command `probe`: invalid value: integer `-1`, expected u32"},
        // A body that is not an object has no members.
        {Json::array({"a"}), "invalid args `name` for command `probe`: command probe missing required key name"},
        {Bytes{'a'},
         "invalid args `name` for command `probe`: command probe expected a value for key name but the IPC call "
         "used a bytes payload"},
    };
    for (const auto& [body, error] : cases) EXPECT_THAT(probe_args.read(Args("probe", body)), IsErrorWith(error));
}

}  // namespace
}  // namespace vornex
