#include <gtest/gtest.h>

#include "backend/mir_builder.hpp"

namespace kivo::testing {
namespace {

using middle::types::Type;

std::string name_of(LLVMValueRef fn) {
  size_t len = 0;
  const char* name = LLVMGetValueName2(fn, &len);
  return std::string(name, len);
}

// A code generator whose table holds the given functions (each with the
// given number of parameters and a trivial body).
struct Fixture {
  LLVMContextRef context = LLVMContextCreate();
  std::unique_ptr<LLVMCodegen> cg = LLVMCodegen::new_(context, "module");

  explicit Fixture(const std::vector<std::pair<std::string, size_t>>& functions) {
    std::vector<Mir> mirs;
    for (const auto& [name, params] : functions) {
      MirBuilder m(name, params);
      m.ret(m.lit(0));
      mirs.push_back(m.mir);
    }
    cg->gen_mirs(mirs);
  }
  ~Fixture() {
    cg.reset();
    LLVMContextDispose(context);
  }
};

TEST(CodegenLookup, get_function_candidates) {
  Fixture f({{"Point__new", 2}, {"show_i64", 1}, {"foo_2", 2}});
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"Point::new", "Point__new"}, {"show", "show_i64"}, {"foo", "foo_2"}, {"str_len", "host_str_len"},
      {"lt", "<"},                  {"Ok", "host_result_make_ok"},             {"println", "println_i64"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_of(f.cg->get_function(c.name, 1)), c.expected) << c.name;
  // Unknown names are declared once, with the call's argument count.
  LLVMValueRef bar = f.cg->get_function("bar", 3);
  EXPECT_EQ(LLVMCountParams(bar), 3u);
  EXPECT_EQ(f.cg->get_function("bar", 3), bar);
}

TEST(CodegenLookup, get_or_declare_aliases_instances_and_arity_suffixes) {
  Fixture f({{"foo", 3}, {"max_inst_i64", 2}});
  const std::vector<Type> i64{Type{Type::I64{}}};
  struct Case {
    const char* name;
    std::vector<Type> type_args;
    unsigned n;
    const char* expected;
  };
  const Case cases[] = {
      {"len_str", {}, 1, "host_str_len"},
      {"starts_with_String", {}, 2, "host_str_starts_with"},
      {"upper_String", {}, 1, "upper_String"},
      {"max", i64, 2, "max_inst_i64"},
      {"min", i64, 2, "min_inst_i64"},
      {"foo_3", {}, 3, "foo"},
      {"baz_2", {}, 2, "baz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_of(f.cg->get_or_declare_function(c.name, c.type_args, c.n)), c.expected) << c.name;
  }
  EXPECT_EQ(f.cg->mangle_function_name("id", {Type{Type::I64{}}, Type{Type::Bool{}}}), "id_inst_i64_bool");
}

}  // namespace
}  // namespace kivo::testing
