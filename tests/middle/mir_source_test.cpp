// Programs from source text through the parser, the constant evaluator and
// lowering, run by the MIR test runner: lowering as the compiler feeds it.
#include <gtest/gtest.h>

#include <limits>

#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir_runner.hpp"

namespace kivo::testing {
namespace {

namespace ast = frontend::ast;
using middle::mir::gen::MirGen;

// A source must define a `main` without parameters, because `run_source` calls it with no
// arguments; `expected` is compared with the i64 that `main` returns.
struct Case {
    std::string name;
    std::string source;
    int64_t expected;
};

// Parses, evaluates constants as the driver does (the parsed items stay when
// evaluation fails), and lowers every function with the program's constants.
RunResult run_source(const std::string& source, std::string& listing) {
    auto parsed = frontend::parser::top_level::parse_kivo(source);
    // A source that does not parse ends here with `ok` false, so the case fails with that error
    // and its source while `listing` stays empty.
    if (!parsed.ok()) return RunResult{false, 0, "parse failed", ""};
    ast::Nodes items = parsed.value();
    if (auto evaluated = middle::ctfe::evaluate_constants(items)) items = std::move(*evaluated);

    // One generator lowers the constant definitions before any function, so a function can use a
    // constant wherever the source defines it. Its `global_consts` table is then handed to a fresh
    // generator for each function, which keeps the ids and bindings of one function out of the
    // next.
    MirGen constants = MirGen::new_();
    for (const auto& item : items)
        if (item.is<ast::ConstDef>()) constants.lower_ast(item);
    MirRunner runner;
    for (const auto& item : items)
        if (item.is<ast::FuncDef>())
            runner.add(MirGen::new_().with_global_consts(constants.global_consts).lower_to_mir(item));
    // Taken before the run, so a failing program can still be shown with its MIR.
    listing = runner.listing();
    return runner.run("main");
}

TEST(MirSource, ProgramsComputeTheirResults) {
    // Many values are built so that a wrong path changes them. In `match_side_effects` only the
    // first arm may run: c becomes 1, r is 5 and the sum is 6. `short_circuit` would stop with a
    // division by zero if `10 / z` were evaluated although z is 0. In
    // `while_with_computed_condition` the sum skips 2, giving 1 + 3 + 4 + 5 = 13, and i ends at 5,
    // hence 5013. `compound_assignment` takes s through 2, 5, 12 and 27. In `nested_match_guard`
    // each decimal digit is the result of one `pick` call.
    const Case cases[] = {
        {"while_sum",
         "fn main() -> i64 { let mut i = 0; let mut s = 0; while i < 10 { s = s + i; i = i + 1; } s }", 45},
        {"classify",
         "fn classify(x: i64) -> i64 { match x { 1 => 10, 2 => 20, _ => 99 } }\n"
         "fn main() -> i64 { classify(2) + classify(7) }",
         119},
        {"i64_max", "fn main() -> i64 { i64::MAX }", std::numeric_limits<int64_t>::max()},
        {"match_side_effects",
         "fn main() -> i64 { let mut c = 0; let r = match 1 { 1 => { c = c + 1; 5 }, _ => { c = c + 100; 7 } }; r + c }",
         6},
        {"const_fn_called_at_run_time",
         "const fn tri(n: i64) -> i64 { let mut s = 0; for i in 1..=n { s = s + i; } s }\n"
         "fn main() -> i64 { let k = 4; tri(4) * 100 + tri(k) }",
         1010},
        {"struct_fields",
         "struct P { x: i64, y: i64 } fn main() -> i64 { let p = P { x: 3, y: 4 }; p.x * p.y }", 12},
        {"if_value_with_call",
         "fn f() -> i64 { 99 } fn main() -> i64 { let x = 3; let y = if x > 2 { f(); 10 } else { 20 }; y + 1 }", 11},
        {"if_let", "fn main() -> i64 { let x = 4; if let 3 = x { 10 } else { 20 } }", 20},
        {"short_circuit",
         "fn main() -> i64 { let z = 0; if z != 0 && 10 / z > 1 { 1 } else { 2 } }", 2},
        {"while_with_computed_condition",
         "fn main() -> i64 { let mut i = 0; let mut s = 0;"
         " while i - 5 != 0 { i = i + 1; if i == 2 { continue; } s = s + i; } i * 1000 + s }",
         5013},
        {"for_array_continue",
         "fn main() -> i64 { let a = [1, 2, 3, 4]; let mut s = 0;"
         " for e in a { if e == 2 { continue; } s = s + e; } s }",
         8},
        {"compound_assignment", "fn main() -> i64 { let mut s = 1; for i in 0..4 { s *= 2; s += i; } s }", 27},
        {"constants", "const N: i64 = 4; const M: i64 = N * 10; fn main() -> i64 { let a = [7; N]; a[3] + M }", 47},
        {"bool_constant", "const T: bool = true; fn main() -> i64 { if T { 1 } else { 2 } }", 1},
        {"loop_break", "fn main() -> i64 { let mut i = 0; loop { if i == 5 { break; } i = i + 1; } i }", 5},
        {"tuple_let", "fn main() -> i64 { let (a, b) = (3, 4); a * b }", 12},
        {"nested_match_guard",
         "fn pick(x: i64) -> i64 { match x { n if n > 10 => 1, 5..=10 => 2, _ => 3 } }\n"
         "fn main() -> i64 { pick(11) * 100 + pick(7) * 10 + pick(1) }",
         123},
        {"early_return_in_branch",
         "fn f(x: i64) -> i64 { if x > 0 { return 1; } 2 } fn main() -> i64 { f(5) * 10 + f(-5) }", 12},
    };
    for (const auto& c : cases) {
        std::string listing;
        RunResult r = run_source(c.source, listing);
        // Non-fatal checks let the remaining cases run after one fails. The listing is printed
        // with both, since a wrong value alone does not show which statement went astray.
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error << "\nsource: " << c.source << "\n" << listing;
        EXPECT_EQ(r.value, c.expected) << c.name << "\nsource: " << c.source << "\n" << listing;
    }
}

}  // namespace
}  // namespace kivo::testing
