// Lowering time of one large generated function: lets, arithmetic and ifs in
// a repeating pattern. Lowering should grow linearly with the statement count.
#include <benchmark/benchmark.h>

#include <string>

#include "frontend/ast/ast.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using kivo::middle::mir::gen::MirGen;

ast::AstNode var(std::string n) { return ast::Var{std::move(n)}; }
ast::AstNode lit(int64_t v) { return ast::Lit{v}; }
ast::AstNode bin(std::string op, ast::AstNode l, ast::AstNode r) {
    return ast::BinaryOp{std::move(op), std::move(l), std::move(r)};
}

// fn big(a) -> i64 { let x0 = a + 0; x0 = x0 * 3 - 1; if x0 > 7 { x0 = x0 - 7; } ... }
ast::AstNode generated_function(int64_t statements) {
    ast::FuncDef f;
    f.name = "big";
    f.params = {{"a", "i64"}};
    f.ret = "i64";
    std::string prev = "a";
    for (int64_t i = 0; f.body.size() < static_cast<size_t>(statements); ++i) {
        std::string x = "x" + std::to_string(i);
        f.body.push_back(ast::Let{false, var(x), std::nullopt, bin("+", var(prev), lit(i))});
        f.body.push_back(ast::Assign{var(x), bin("-", bin("*", var(x), lit(3)), lit(1))});
        f.body.push_back(ast::If{bin(">", var(x), lit(7)), {ast::Assign{var(x), bin("-", var(x), lit(7))}}, {}});
        prev = x;
    }
    f.ret_expr = ast::NodeBox(var(prev));
    return f;
}

void BM_MirLower(benchmark::State& state) {
    ast::AstNode f = generated_function(state.range(0));
    for (auto _ : state) {
        auto mir = MirGen::new_().lower_to_mir(f);
        benchmark::DoNotOptimize(mir);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_MirLower)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
