// Small programs with the value their `main` must return, shared by the
// tests of lowering and of the MIR passes: both must compute these values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::testing {

struct MirSemanticsCase {
    std::string name;
    frontend::ast::Nodes items;
    std::vector<int64_t> args;  // main's; cases that do not use x pass none (run with 0)
    int64_t expected;
    middle::mir::gen::ConstTable consts = {};
};

std::vector<MirSemanticsCase> mir_semantics_cases();

// fn main(x) -> i64 { body; tail }
frontend::ast::AstNode main_fn(frontend::ast::Nodes body, frontend::ast::AstNode tail);

}  // namespace kivo::testing
