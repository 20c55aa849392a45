/*
 * Object files are written from small MIR programs and checked by their leading bytes, by the
 * errors and files left behind on failure, and by the symbol names in the module afterwards.
 * Generated holds a generator whose functions are already lowered, and each test passes it to
 * finalize_and_aot with a path and target of its own. That call also renames runtime declarations
 * inside the module, so the module is inspected after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend/mir_builder.hpp"
#include "workflows/scratch.hpp"

namespace kivo::testing {
namespace {

using backend::codegen::finalize_and_aot;

// A code generator holding main() { return 42 } and, when `faulty`, a call
// with one argument too many, which lowering records as a compile error.
struct Generated {
  LLVMContextRef context = LLVMContextCreate();
  std::unique_ptr<LLVMCodegen> codegen;

  // Stops after lowering and does not finish the module, so errors found on the way surface when
  // the test calls finalize_and_aot.
  explicit Generated(const std::vector<Mir>& mirs) {
    codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(mirs);
  }
  // The generator is released by hand because members are destroyed after this body, which would
  // be after the context its module lives in is gone.
  ~Generated() {
    codegen.reset();
    LLVMContextDispose(context);
  }
};

Mir returns_42() {
  MirBuilder main("main");
  main.ret(main.lit(42));
  return main.mir;
}

// A file shorter than n gives all its bytes, so a truncated object shows up as a failed
// comparison.
std::string head(const std::string& bytes, size_t n) { return bytes.substr(0, std::min(n, bytes.size())); }

TEST(ObjectOutput, target_text_chooses_the_object_format) {
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x
  // escape.
  const std::string elf = "\x7f" "ELF";
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  const std::string wasm("\0asm", 4);
  struct Case {
    const char* target;
    std::string magic;
  };
  // An unknown triple is no error and gives a host object, and so does the longer
  // wasm32-unknown-unknown: starting with wasm32 is not enough to get WebAssembly.
  const Case cases[] = {
      {"wasm32", wasm}, {"wasm32-wasi", wasm}, {"native", elf}, {"no-such-triple", elf},
      {"wasm32-unknown-unknown", elf},
  };
  test::Scratch dir;
  for (const Case& c : cases) {
    // Finishing changes the module, so each target starts from a new generator.
    Generated g({returns_42()});
    const auto path = dir / (std::string(c.target) + ".o");
    auto written = finalize_and_aot(*g.codegen, path.string(), c.target);
    ASSERT_TRUE(written.ok()) << c.target << ": " << written.error();
    const std::string bytes = dir.read(path.filename().string());
    EXPECT_EQ(head(bytes, c.magic.size()), c.magic) << c.target;
    if (c.magic == elf) {
      // e_machine 62: the host's x86-64, whatever triple was asked for.
      ASSERT_GT(bytes.size(), 19u) << c.target;
      EXPECT_EQ(static_cast<unsigned char>(bytes[18]), 62) << c.target;
    }
  }
}

TEST(ObjectOutput, failures_leave_no_file_and_an_existing_file_is_replaced) {
  test::Scratch dir;
  {
    Generated g({returns_42()});
    // The parent directory does not exist. The writer must report that and not create it.
    auto written = finalize_and_aot(*g.codegen, (dir / "missing/out.o").string(), "native");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("No such file or directory"), std::string::npos) << written.error();
    EXPECT_FALSE(dir.exists("missing"));
  }
  {
    dir.write("old.o", "old content");
    Generated g({returns_42()});
    ASSERT_TRUE(finalize_and_aot(*g.codegen, (dir / "old.o").string(), "native").ok());
    EXPECT_EQ(head(dir.read("old.o"), 4), "\x7f" "ELF");
  }
  {
    MirBuilder f("f", 2);
    f.ret(f.lit(1));
    MirBuilder main("main");
    uint32_t v = main.lit(1);
    main.ret(main.call("f", {v, v, v}));
    Generated g({f.mir, main.mir});
    // The call passes three arguments to a function of two. The error must come back before an
    // object file appears at the path.
    auto written = finalize_and_aot(*g.codegen, (dir / "faulty.o").string(), "native");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("f takes 2 arguments but is called with 3"), std::string::npos) << written.error();
    EXPECT_FALSE(dir.exists("faulty.o"));
  }
}

// Linked programs take their host functions by exported name, so every
// function the JIT binds must have one.
TEST(ObjectOutput, every_bound_host_function_has_an_export_name) {
  for (const auto& table : backend::codegen::host_binding_tables()) {
    for (const auto& binding : table) {
      EXPECT_NE(backend::codegen::export_name_of(binding.host_function), "") << binding.declared_name;
    }
  }
  // These names are matched by how they begin, so endings such as _x still find a binding.
  for (const char* name : {"vec_push_i64", "vec_get_x", "vec_len_x"}) {
    EXPECT_NE(backend::codegen::export_name_of(backend::codegen::vector_prefix_binding(name)), "") << name;
  }
}

TEST(ObjectOutput, bound_declarations_take_the_export_names_and_definitions_keep_theirs) {
  // vec_push_mine is defined by the program: it keeps a symbol of its own,
  // which neither the prefix rule nor the renaming to exports touches.
  MirBuilder mine("vec_push_mine", 1);
  mine.ret(1);
  MirBuilder main("main");
  uint32_t p = main.lit(4);
  uint32_t vec = main.call("vec_new", {p});
  // vec_push_i64 and vec_push both end at the export kivo_vec_push, so two declarations have to
  // share one symbol.
  uint32_t grown = main.call("vec_push_i64", {vec, p});
  uint32_t also = main.call("vec_push", {grown, p});
  main.call("free", {also});
  main.call("println_i64", {main.written_call("vec_push_mine", {p})});
  // Its address is taken, so the definition outlives inlining into main.
  uint32_t mine_name = main.expr(MirExpr::StringLit{"vec_push_mine"});
  main.call("println_i64", {main.call("__function_address", {mine_name, main.lit(1)})});
  uint32_t map = main.call("map_new", {});
  main.call("host_mpsc_recv", {map});
  main.call("scheduler::init_runtime", {});
  main.ret(main.lit(0));
  Generated g({mine.mir, main.mir});
  test::Scratch dir;
  ASSERT_TRUE(finalize_and_aot(*g.codegen, (dir / "m.o").string(), "native").ok());
  LLVMModuleRef module = g.codegen->module();
  // The names used in the MIR must be gone from the module, with the export names listed below in
  // their place. For example, println_i64 becomes kivo_rt_println_i64.
  for (const char* gone : {"free", "vec_push_i64", "vec_push", "println_i64", "map_new", "host_mpsc_recv",
                           "scheduler::init_runtime", "vec_new"}) {
    EXPECT_EQ(LLVMGetNamedFunction(module, gone), nullptr) << gone;
  }
  for (const char* kept : {"kivo_rt_std_free", "kivo_vec_push", "kivo_rt_println_i64", "kivo_rt_map_new",
                           "kivo_rt_actor_mpsc_recv", "kivo_rt_init_runtime", "kivo_vec_new"}) {
    EXPECT_NE(LLVMGetNamedFunction(module, kept), nullptr) << kept;
  }
  // The generator's own table still finds the function by its program name and it still has a
  // body, while the module has no symbol of that plain name: the definition goes by a different
  // one.
  LLVMValueRef own = g.codegen->functions.at("vec_push_mine");
  EXPECT_FALSE(LLVMIsDeclaration(own));
  EXPECT_EQ(LLVMGetNamedFunction(module, "vec_push_mine"), nullptr);
}

}  // namespace
}  // namespace kivo::testing
