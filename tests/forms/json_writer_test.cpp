// The JSON writer places every comma and colon itself; its strings are valid
// UTF-8 JSON whatever bytes they are given.
#include "forms/json_writer.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

// Empty and non-empty values are mixed at each level, because a comma depends on what came before:
// the first value after an opening bracket gets none, while one that follows a closed child, such
// as the object after [], does.
TEST(JsonWriter, PlacesCommasAndColonsInNestedValues) {
  JsonWriter json;
  json.beginObject();
  json.key("empty");
  json.beginObject();
  json.endObject();
  json.key("list");
  json.beginArray();
  json.integer(0);
  json.beginArray();
  json.endArray();
  json.beginObject();
  json.memberNumber("a", 0.5);
  json.member("b", "x");
  json.endObject();
  json.endArray();
  const double v[3] = {1, -2.25, 1e300};
  json.key("v");
  json.numbers(v, 3);
  json.endObject();
  EXPECT_EQ(R"({"empty":{},"list":[0,[],{"a":0.5,"b":"x"}],"v":[1,-2.25,1e+300]})", json.text());
}

// A number is written with as many digits as it takes to read back the same double. 4/3 rounded to
// float and widened again is no longer the double nearest 1.33333337, so it needs all 17 digits,
// and negative zero keeps its sign.
TEST(JsonWriter, NumbersReadBackExactly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.556863, "0.556863"},
               {static_cast<double>(static_cast<float>(4.0 / 3.0)), "1.3333333730697632"},
               {3.4028234663852886e38, "3.4028234663852886e+38"},
               {-0.0, "-0"}};
  for (const auto& c : cases) {
    JsonWriter json;
    json.number(c.value);
    EXPECT_EQ(c.text, json.text());
  }
}

TEST(JsonWriter, StringsEscapedAndMadeUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Knot \"A\"\\", R"("Knot \"A\"\\")"},
      {std::string("a\nb\x01", 4), R"("a\u000ab\u0001")"},
      {"\xC3\xA9", "\"\xC3\xA9\""},                           // é stays
      {"\xFF" "a\xC3", "\"\xEF\xBF\xBD" "a\xEF\xBF\xBD\""},   // stray bytes
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong
  };
  for (const auto& c : cases) {
    JsonWriter json;
    json.string(c.in);
    EXPECT_EQ(c.out, json.text()) << c.in;
  }
}

}  // namespace
}  // namespace huva
