// Compile-time evaluation at its loop limit: both loops must stay well under
// a second in a Release build.
#include <benchmark/benchmark.h>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/evaluator.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using kivo::middle::ctfe::ConstEvaluator;

ast::AstNode var(const char* n) { return ast::Var{n}; }
ast::AstNode lit(int64_t v) { return ast::Lit{v}; }
ast::AstNode add(ast::AstNode l, ast::AstNode r) { return ast::BinaryOp{"+", std::move(l), std::move(r)}; }
ast::AstNode call(const char* n) { return ast::Call{std::nullopt, n, {}, {}, false}; }

// const fn spin() -> i64 { let mut i = 0; while 1 { i = i + 1; } i }
void BM_WhileToIterationLimit(benchmark::State& state) {
  ast::FuncDef spin;
  spin.name = "spin";
  spin.ret = "i64";
  spin.const_ = true;
  spin.body.push_back(ast::Let{true, var("i"), std::nullopt, lit(0)});
  spin.body.push_back(ast::While{lit(1), {ast::Assign{var("i"), add(var("i"), lit(1))}}});
  spin.ret_expr = ast::NodeBox(var("i"));
  for (auto _ : state) {
    ConstEvaluator ev;
    ev.context.register_function("spin", spin);
    auto r = ev.eval_const_expr(call("spin"));
    benchmark::DoNotOptimize(r.ok());
  }
}
BENCHMARK(BM_WhileToIterationLimit)->Unit(benchmark::kMillisecond);

// let mut s = 0; for i in 0..10000000 { s = s + i; }
void BM_ForTenMillion(benchmark::State& state) {
  ast::AstNode loop = ast::For{var("i"), ast::Range{lit(0), lit(10'000'000), false},
                               {ast::Assign{var("s"), add(var("s"), var("i"))}}};
  for (auto _ : state) {
    ConstEvaluator ev;
    ev.eval_const_expr(ast::Let{true, var("s"), std::nullopt, lit(0)});
    auto r = ev.eval_const_expr(loop);
    benchmark::DoNotOptimize(r.ok());
  }
}
BENCHMARK(BM_ForTenMillion)->Unit(benchmark::kMillisecond);

}  // namespace
