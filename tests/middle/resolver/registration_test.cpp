/*
 * Registers single program items with a Resolver and checks what each leaves in its tables:
 * signature rows, function definitions, constant values and impl bodies. A fresh Resolver already
 * holds built-in entries, so two helpers filter those out and the tests compare just what the
 * program added. Most cases use a new Resolver per row, because entries stay in it and would be
 * counted again. Name clashes are covered too: a later function replaces an earlier one, while an
 * impl method leaves a free function of its name in place.
 */
#include <string>
#include <vector>

#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using namespace kivo::middle::resolver;
using kivo::middle::ctfe::ConstValue;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;
using kivo::middle::types::TypeVar;
namespace ast = kivo::frontend::ast;
using kivo::test::func;

class Registration : public kivo::test::InTempDir {};

// Keys the program added on top of the built-in ones, in registration order.
std::vector<std::string> new_rows(const Resolver& r) {
  // Skips the first 89 rows, the number a fresh Resolver holds, and relies on the table being
  // walked in insertion order. Adding or removing a built-in row means changing this number. A
  // program item that reuses a built-in key adds no row and so does not lengthen the list.
  std::vector<std::string> keys;
  size_t i = 0;
  for (const auto& [key, sig] : r.signatures)
    if (i++ >= 89) keys.push_back(key);
  return keys;
}
// Each entry pairs the table key with the name inside the definition, which shows whether the
// definition was renamed to match its key. malloc and free are left out by key, so a program's own
// versions would not appear either.
std::vector<std::string> new_functions(const Resolver& r) {
  std::vector<std::string> keys;
  for (const auto& [key, def] : r.functions)
    if (key != "malloc" && key != "free") keys.push_back(key + "=" + def.as<ast::FuncDef>().name);
  return keys;
}

// Full carries a payload of type T and Empty carries none, whatever the generics are. Callers can
// thus vary the parameter list alone, even to one that does not declare T.
ast::EnumDef enum_def(std::string name, ast::Generics generics) {
  ast::EnumDef e;
  e.name = std::move(name);
  e.generics = std::move(generics);
  e.variants = {{"Full", {"T"}}, {"Empty", {}}};
  return e;
}

TEST_F(Registration, EntersEachItemKindUnderItsKeys) {
  ast::FuncDef async_size = func("size", {{"&self", "Self"}}, "i64").as<ast::FuncDef>();
  async_size.async_ = true;
  // A module nested in m, used to show that keys take the innermost module name alone: g is
  // entered as "n::g" and not "m::n::g".
  ast::ModDef inner{"n", {func("g", {}, "()")}, false, {}};
  struct Case {
    std::string what;
    ast::AstNode item;
    std::vector<std::string> rows;
    std::vector<std::string> functions;  // "key=own name"
  };
  // An impl method gets two rows, qualified and bare, but one definition, renamed to
  // "Circle::size". Enum variants, concept methods and extern functions get rows without
  // definitions, and a struct gets neither. Rows are compared as a list, so their order counts as
  // well.
  const Case cases[] = {
      {"impl", ast::ImplBlock{"Area", {}, {}, "Circle", {async_size}, {}, {}, {}},
       {"Circle::size", "size"}, {"Circle::size=Circle::size"}},
      {"enum", enum_def("Wrapper", {ast::GenericParam::Type{"T", {}}}), {"Wrapper::Full", "Wrapper::Empty"}, {}},
      {"module", ast::ModDef{"m", {func("f", {}, "()"), inner}, false, {}}, {"m::f", "n::g"}, {"m::f=m::f", "n::g=n::g"}},
      {"concept", ast::ConceptDef{"Area", {}, {}, {ast::Method{"area", {}, "i64", {}, {}, {}, {}, {}, {}}}, {}, {}, {}, false, {}, {}},
       {"area"}, {}},
      {"extern", ast::ExternFunc{"puts", {}, {}, {{"s", "str"}}, "i64", {}}, {"puts"}, {}},
      {"struct", ast::StructDef{"P", {}, {}, {{"x", "i64"}}, {}, {}, false, {}}, {}, {}},
  };
  for (const auto& c : cases) {
    Resolver r;
    r.register_(c.item);
    EXPECT_EQ(new_rows(r), c.rows) << c.what;
    EXPECT_EQ(new_functions(r), c.functions) << c.what;
  }
}

// The async mark reaches the bare "size" row and not "Circle::size", while an extern function is
// flagged without being async. A lookup returns null for an absent key, so these dereferences
// depend on the rows being entered first.
TEST_F(Registration, FlagsComeFromAsyncAndExtern) {
  ast::FuncDef async_size = func("size", {{"&self", "Self"}}, "i64").as<ast::FuncDef>();
  async_size.async_ = true;
  Resolver r;
  r.register_(ast::ImplBlock{"Area", {}, {}, "Circle", {async_size}, {}, {}, {}});
  r.register_(ast::ExternFunc{"puts", {}, {}, {{"s", "str"}}, "i64", {}});
  EXPECT_FALSE(r.get_func_signature("Circle::size")->flag);
  EXPECT_TRUE(r.get_func_signature("size")->flag);
  EXPECT_TRUE(r.get_func_signature("puts")->flag);
  ASSERT_TRUE(r.resolve_impl("Area", "Circle").has_value());
}

// A variable's number is its position among all the generics, so with a lifetime in front T is
// number 1 and not 0. Lifetimes and constants add no type argument themselves. Both variants have
// empty params, even Full with its payload.
TEST_F(Registration, EnumVariantsReturnTheEnumOverPositionalVariables) {
  struct Case {
    ast::Generics generics;
    std::vector<Type> args;
  };
  const Case cases[] = {
      {{ast::GenericParam::Type{"T", {}}}, {Type::variable(TypeVar{0})}},
      {{ast::GenericParam::Lifetime{"'a"}, ast::GenericParam::Type{"T", {}}}, {Type::variable(TypeVar{1})}},
      {{ast::GenericParam::Const{"N", "usize"}}, {}},
  };
  for (const auto& c : cases) {
    Resolver r;
    r.register_(enum_def("E", c.generics));
    for (const char* key : {"E::Full", "E::Empty"}) {
      const Signature* sig = r.get_func_signature(key);
      ASSERT_NE(sig, nullptr) << key;
      EXPECT_TRUE(sig->params.empty());
      EXPECT_EQ(sig->ret, Type::named("E", c.args)) << sig->ret.debug_text();
    }
  }
}

TEST_F(Registration, ConstantsKeepLiteralValuesOnly) {
  auto ints = [](std::vector<int64_t> v) {
    ConstValue::Array out;
    for (int64_t x : v) out.push_back(ConstValue::i64(x));
    return ConstValue::array(out);
  };
  struct Case {
    std::string what;
    ast::AstNode value;
    std::optional<ConstValue> expected;
  };
  // An empty expectation means that no value is stored. Array sizes are limited by their total:
  // 1000 × 1001 = 1,001,000 exceeds the limit of 1,000,000 although each count is small, and two
  // lists of 600,000 fail together though each would fit alone.
  const Case cases[] = {
      {"integer", ast::Lit{-4}, ConstValue::i64(-4)},
      {"bool", ast::Bool{true}, ConstValue::boolean(true)},
      {"repeat", ast::ArrayRepeat{ast::Lit{7}, ast::Lit{3}}, ints({7, 7, 7})},
      {"empty repeat", ast::ArrayRepeat{ast::Lit{7}, ast::Lit{0}}, ints({})},
      {"list", ast::ArrayLit{{ast::Lit{1}, ast::Lit{2}}}, ints({1, 2})},
      {"string", ast::StringLit{"x"}, std::nullopt},
      {"list with a name", ast::ArrayLit{{ast::Lit{1}, ast::Var{"y"}}}, std::nullopt},
      {"count not a literal", ast::ArrayRepeat{ast::Lit{7}, ast::Var{"n"}}, std::nullopt},
      {"negative count", ast::ArrayRepeat{ast::Lit{7}, ast::Lit{-1}}, std::nullopt},
      {"huge count", ast::ArrayRepeat{ast::Lit{0}, ast::Lit{1'000'000'000'000}}, std::nullopt},
      {"nested counts multiply",
       ast::ArrayRepeat{ast::ArrayRepeat{ast::Lit{0}, ast::Lit{1001}}, ast::Lit{1000}}, std::nullopt},
      {"lists add up",
       ast::ArrayLit{{ast::ArrayRepeat{ast::Lit{0}, ast::Lit{600'000}}, ast::ArrayRepeat{ast::Lit{0}, ast::Lit{600'000}}}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    Resolver r;
    // The declared type is the same for every row whatever the value, so the signature checked
    // below must come from the declaration and not from the initialiser.
    r.register_(ast::ConstDef{"K", "[i64; 1]", c.value, {}, false, false});
    const ConstValue* got = r.consts.find("K");
    EXPECT_EQ(got != nullptr, c.expected.has_value()) << c.what;
    // Guards the dereferences, since the presence check above does not stop the test when the two
    // sides disagree.
    if (got && c.expected) {
      EXPECT_EQ(got->kind(), c.expected->kind()) << c.what;
      if (got->is_array()) {
        ASSERT_EQ(got->as_array().size(), c.expected->as_array().size()) << c.what;
        for (size_t i = 0; i < got->as_array().size(); ++i)
          EXPECT_EQ(got->as_array()[i].as_i64(), c.expected->as_array()[i].as_i64()) << c.what;
      } else if (got->is_i64()) {
        EXPECT_EQ(got->as_i64(), c.expected->as_i64()) << c.what;
      } else {
        EXPECT_EQ(got->as_bool(), c.expected->as_bool()) << c.what;
      }
    }
    // The row must exist even when the value was rejected, so the name keeps its type.
    const Signature* sig = r.get_func_signature("K");
    ASSERT_NE(sig, nullptr) << c.what;
    EXPECT_TRUE(sig->params.empty());
    EXPECT_EQ(sig->ret, Type::array(Type::from_tag(TypeTag::I64), kivo::middle::types::ArraySize::literal(1)));
  }
  // The limit itself is still a value.
  auto at_limit = ast_to_const_value(ast::ArrayRepeat{ast::Lit{0}, ast::Lit{1'000'000}});
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->as_array().size(), 1'000'000u);
}

// The two versions differ in parameters, return type and body size, so each check can tell which
// one is stored. Both the row and the definition must come from the second, and the key must be
// listed once.
TEST_F(Registration, TheLaterOfTwoSameNamedFunctionsWins) {
  Resolver r;
  r.register_(func("f", {{"a", "i64"}}, "i64"));
  r.register_(func("f", {}, "bool", {ast::Lit{1}}));
  EXPECT_TRUE(r.get_func_signature("f")->params.empty());
  EXPECT_EQ(r.get_func_signature("f")->ret, Type::from_tag(TypeTag::Bool));
  EXPECT_EQ(r.functions.find("f")->as<ast::FuncDef>().body.size(), 1u);
  EXPECT_EQ(new_functions(r), (std::vector<std::string>{"f=f"}));
}

// Method calls are lowered to the receiver type's method, so a free
// function of the same name stays callable beside it.
TEST_F(Registration, ImplMethodLeavesFreeFunctionOfItsName) {
  Resolver r;
  r.register_(func("size", {}, "bool"));
  // The free function is registered first, so the bare key is already taken. The method then
  // enters only its qualified form, recognisable by its one parameter.
  r.register_(ast::ImplBlock{"", {}, {}, "Circle", {func("size", {{"&self", "Self"}}, "i64")}, {}, {}, {}});
  EXPECT_EQ(r.get_func_signature("size")->params.size(), 0u);
  EXPECT_EQ(r.functions.find("size")->as<ast::FuncDef>().params.size(), 0u);
  EXPECT_EQ(r.functions.find("Circle::size")->as<ast::FuncDef>().params.size(), 1u);
}

}  // namespace
