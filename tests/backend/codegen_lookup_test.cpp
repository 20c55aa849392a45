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

// Lowering's own calls reach the runtime, even where the program defines a
// function of the same name.
TEST(CodegenLookup, runtime_names_reach_the_runtime) {
  Fixture f({{"flush", 0}, {"print_bool", 1}, {"show_i64", 1}});
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"flush", "flush"},     {"print_bool", "print_bool"}, {"str_len", "host_str_len"},
      {"lt", "<"},            {"Ok", "host_result_make_ok"}, {"println", "println_i64"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_of(f.cg->get_function(c.name, 1)), c.expected) << c.name;
  // No added type suffix reaches a program function; an unknown name is
  // declared once, with the call's argument count.
  LLVMValueRef show = f.cg->get_function("show", 3);
  EXPECT_EQ(name_of(show), "show");
  EXPECT_EQ(LLVMCountParams(show), 3u);
  EXPECT_EQ(f.cg->get_function("show", 3), show);
}

// A name the program wrote is its own function when it defines one, by
// that name alone: never the function of the name with an argument count
// after it, and never the runtime's function the program's replaces.
TEST(CodegenLookup, written_names_reach_the_program_function_of_that_name) {
  Fixture f({{"step", 1}, {"step_1", 1}, {"flush", 1}, {"flush_1", 1}, {"max_inst_i64", 2}, {"Point::new", 2}});
  const std::vector<Type> i64{Type{Type::I64{}}};
  struct Case {
    const char* name;
    std::vector<Type> type_args;
    unsigned n;
    bool written;
    const char* function;  // the program's, or "" for the runtime's
    const char* expected;  // the symbol reached
  };
  const Case cases[] = {
      {"step", {}, 1, true, "step", "step"},
      {"step_1", {}, 1, true, "step_1", "step_1"},
      {"flush", {}, 1, true, "flush", "flush.program"},
      {"flush_1", {}, 1, true, "flush_1", "flush_1"},
      {"flush", {}, 0, false, "", "flush"},
      {"Point::new", {}, 2, true, "Point::new", "Point::new"},
      {"max", i64, 2, true, "max_inst_i64", "max_inst_i64"},
      {"min", i64, 2, true, "", "min_inst_i64"},
      {"len_str", {}, 1, true, "", "host_str_len"},
      {"starts_with_String", {}, 2, false, "", "host_str_starts_with"},
      {"upper_String", {}, 1, false, "", "upper_String"},
      {"baz_2", {}, 2, true, "", "baz_2"},
  };
  for (const Case& c : cases) {
    LLVMValueRef fn = f.cg->get_or_declare_function(c.name, c.type_args, c.n, c.written);
    EXPECT_EQ(name_of(fn), c.expected) << c.name;
    if (*c.function != '\0') EXPECT_EQ(fn, f.cg->functions.at(c.function)) << c.name;
    EXPECT_EQ(f.cg->is_program_function(fn), *c.function != '\0') << c.name;
  }
  EXPECT_EQ(f.cg->mangle_function_name("id", {Type{Type::I64{}}, Type{Type::Bool{}}}), "id_inst_i64_bool");
}

}  // namespace
}  // namespace kivo::testing
