// The object type of `Json` keeps its key index true through every operation it
// offers, and offers none that could change its members behind the index.
#include "utilities/ordered-json.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

using Object = Json::object_t;

template <class M>
concept AppendsBehindTheIndex = requires(M m, typename M::value_type v) {
  m.push_back(v);
}
|| requires(M m, typename M::value_type v) { m.emplace_back(v); }
|| requires(M m) { m.pop_back(); }
|| requires(M m) { m.resize(0); }
|| requires(M m, typename M::value_type v) { m.insert(m.begin(), v); };
template <class M>
concept SwapsWithAVector = requires(M m, std::vector<typename M::value_type> v) {
  m.swap(v);
};
template <class M>
concept RenamesAKey = requires(M m) {
  m.begin()->first = "renamed";
};

static_assert(!std::is_base_of_v<std::vector<Object::value_type>, Object>);
static_assert(!std::is_convertible_v<Object&, std::vector<Object::value_type>&>);
static_assert(!AppendsBehindTheIndex<Object>);
static_assert(!SwapsWithAVector<Object>);
static_assert(!RenamesAKey<Object>);

Json objectOf(const std::string& prefix, int keys) {
  Json object = Json::object();
  for (int i = 0; i < keys; ++i) object[prefix + std::to_string(i)] = i;
  return object;
}

// Every key of `object` found under its own value, and a key it lacks not found.
void expectAllFound(const Json& object, const std::string& prefix, int keys) {
  ASSERT_EQ(object.size(), static_cast<size_t>(keys));
  for (int i = 0; i < keys; ++i) {
    const std::string key = prefix + std::to_string(i);
    ASSERT_TRUE(object.contains(key)) << key;
    EXPECT_EQ(object.at(key).get<int>(), i) << key;
  }
  EXPECT_FALSE(object.contains(prefix + "absent"));
}

}  // namespace

TEST(OrderedJsonObject, LookUpsStayRightAcrossSwapsMovesAndCopies) {
  // One side past the size where the index starts, one below it.
  Json many = objectOf("m", 10);
  Json few = objectOf("f", 3);

  many.swap(few);
  expectAllFound(many, "f", 3);
  expectAllFound(few, "m", 10);

  using std::swap;
  swap(many.get_ref<Object&>(), few.get_ref<Object&>());
  expectAllFound(many, "m", 10);
  expectAllFound(few, "f", 3);

  Object moved = std::move(many.get_ref<Object&>());
  Json fromMoved(std::move(moved));
  expectAllFound(fromMoved, "m", 10);

  Json copy = fromMoved;
  copy["m10"] = 10;
  expectAllFound(copy, "m", 11);
  expectAllFound(fromMoved, "m", 10);
}

TEST(OrderedJsonObject, LookUpsStayRightAsObjectsGrowAndShrink) {
  // Growth moves the members (values with objects below them stay whole); removals
  // shift them down.
  Json object = Json::object();
  for (int i = 0; i < 40; ++i) object["k" + std::to_string(i)] = {{"inner", objectOf("i", 12)}};
  for (int i = 0; i < 40; ++i) expectAllFound(object.at("k" + std::to_string(i)).at("inner"), "i", 12);

  Object& members = object.get_ref<Object&>();
  members.erase(members.begin() + 5, members.begin() + 35);  // 35 to 39 move down to 5
  EXPECT_EQ(object.size(), 10u);
  EXPECT_EQ(std::next(object.begin(), 5).key(), "k35");
  EXPECT_FALSE(object.contains("k5"));
  EXPECT_TRUE(object.contains("k39"));
  expectAllFound(object.at("k39").at("inner"), "i", 12);

  object.erase("k0");
  object.erase(object.find("k39"));
  EXPECT_EQ(object.size(), 8u);
  EXPECT_EQ(object.begin().key(), "k1");
  EXPECT_TRUE(object.contains("k38"));
  EXPECT_FALSE(object.contains("k39"));

  // A member's own value added under a new key while the members move.
  Json grown = objectOf("g", 16);
  Object& grownMembers = grown.get_ref<Object&>();
  while (grownMembers.size() < grownMembers.capacity())
    grownMembers.emplace("pad" + std::to_string(grown.size()), Json(0));
  grownMembers.emplace(std::string("copy"), std::move(grownMembers.at("g3")));
  EXPECT_EQ(grown.at("copy").get<int>(), 3);
  EXPECT_TRUE(grown.at("g3").is_null());
  EXPECT_EQ(grown.back().get<int>(), 3);
}
