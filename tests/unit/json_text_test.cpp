// Reading a call's JSON body: the short path for flat objects must give exactly the value the
// general parser gives, number types included, and leave every other text to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/json_text.hpp"

namespace vornex {
namespace {

// The value and the type of every member, nested ones too, as text: equal Json values may differ
// in number type.
std::string member_types(const Json& value) {
    std::string out;
    if (value.is_object())
        for (const auto& [key, member] : value.items())
            out += " " + key + ":" + member.type_name() + (member.is_number_unsigned() ? "u" : "") + "(" +
                   member_types(member) + ")";
    return out;
}
std::string typed(const Json& value) {
    return value.dump() + " /" + member_types(value);
}

TEST(ReadJson, AnswersWhatTheGeneralParserAnswers) {
    const std::vector<std::string> texts = {
        // flat objects
        "{}",
        R"({"a":1})",
        R"({"label":"main","id":3,"on":true,"off":false,"none":null})",
        R"({"n":-42})",
        R"({"n":0})",
        R"({"n":999999999999999999})",
        R"({"s":""})",
        R"({"s":"a b ~ { } [ ] , :"})",
        R"({"b":2,"a":1})",
        // objects of the same shape inside, as a post-message call is
        R"({"o":{"x":1}})",
        R"({"o":{}})",
        R"({"o":{"n":-1,"u":7},"p":{"q":{"s":"t"}}})",
        R"({"cmd":"plugin:app|version","callback":3012,"error":3013,"options":{"customProtocolIpcBlocked":true},)"
        R"("payload":{},"__key":"0123456789abcdef0123456789abcdef","__doc":"0123456789abcdef0123456789abcdef"})",
        R"({"a":{"a":1},"b":{"a":2}})",
        // near-flat texts that the general parser must decide
        R"({"n":9999999999999999999})",
        R"({"n":99999999999999999999})",
        R"({"n":1.5})",
        R"({"n":1e3})",
        R"({"n":-0})",
        R"({"s":"\u00e9"})",
        R"({"s":"\"q\""})",
        "{\"s\":\"\xC3\xA9\"}",
        R"({ "a": 1 })",
        R"({"a":1,"a":2})",
        R"({"o":{"x":1,"x":2}})",
        R"({"o":{"x":1},"o":{"x":2}})",
        R"({"a":{"b":{"c":{"d":1}}}})",
        R"({"o":{"x":1.5}})",
        R"({"o":{"s":"\n"}})",
        R"({"o":{"l":[1]}})",
        R"({"o":{ "x":1}})",
        R"({"l":[1,2]})",
        R"({"a":1} )",
        "[1]",
        "7",
        R"("x")",
    };
    for (const auto& text : texts) {
        auto read = read_json(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(typed(*read), typed(Json::parse(text))) << text;
    }
}

TEST(ReadJson, ReportsTheGeneralParsersErrorForTextsThatLookFlat) {
    const std::vector<std::string> texts = {
        "{",
        R"({"a":})",
        R"({"a":1,})",
        R"({"a":01})",
        R"({"a":-})",
        R"({"a":1}x)",
        R"({"a":tru})",
        R"({"a" 1})",
        "{\"a\":\"\x01\"}",
        R"({"a":"unterminated})",
        R"({"o":{"a":}})",
        R"({"o":{"a":1})",
        R"({"o":{"a":1}}})",
        R"({"o":{"a":1,}})",
        R"({"o":{1:2}})",
        "",
    };
    for (const auto& text : texts) {
        auto read = read_json(text);
        ASSERT_FALSE(read) << text;
        std::string expected;
        try {
            Json parsed = Json::parse(text);
            ADD_FAILURE() << text << " parsed as " << parsed.dump();
        } catch (const Json::exception& e) {
            expected = e.what();
        }
        EXPECT_EQ(read.error(), expected) << text;
    }
}

TEST(WriteJson, WritesNullAndOtherValuesAsTheSerializerDoes) {
    for (const Json& value : {Json(nullptr), Json(1), Json("x"), Json::object(), Json{{"a", nullptr}}})
        EXPECT_EQ(write_json(value).value(), value.dump());
}

}  // namespace
}  // namespace vornex
