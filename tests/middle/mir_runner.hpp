// A small interpreter of MIR for tests: runs a set of `Mir`s over 64-bit
// slots so lowering (and later the MIR passes) can be checked by what the
// code computes, before and independently of the LLVM back end.
//
// It follows the MIR contract: an id is evaluated where it is used, `Var`
// reads a slot at that moment, parameter k arrives in slot k+1, and `Break` /
// `Continue` act on the innermost `While` or `ForRange`. Reading a slot that
// nothing wrote, a missing expression, division by zero and out-of-bounds
// array access are reported as errors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "middle/mir/mir.hpp"

namespace kivo::testing {

struct RunResult {
    bool ok = false;
    int64_t value = 0;
    std::string error;   // set when !ok
    std::string output;  // what "println" printed, one line per call
};

class MirRunner {
public:
    using HostFn = std::function<int64_t(const std::vector<int64_t>&)>;

    // Functions are found by name; a callee "f_2" also finds "f". A function
    // with an operand that has no expression makes every run fail.
    void add(middle::mir::mir::Mir mir);
    // Ids read by a statement (other than an `Assign`'s value, which may be
    // missing) or by an expression that have no expression of their own.
    static std::vector<uint32_t> operands_without_expr(const middle::mir::mir::Mir& mir);
    void add_host(std::string name, HostFn fn);
    // A result or option cell: tag 1 (Ok / Some) or 0, with a payload.
    int64_t make_cell(bool ok, int64_t payload);

    RunResult run(std::string_view function, std::vector<int64_t> args = {});
    // The MIR of every function, for failure messages.
    std::string listing() const;

    struct Block {
        std::vector<uint8_t> bytes;        // 8-byte cells, little endian
        size_t length = 0;                 // array length in cells
        std::vector<std::string> fields;   // field names of a struct block
        std::string text;                  // string blocks
        bool is_string = false;
        std::map<int64_t, int64_t> map;    // map blocks
    };

private:
    friend struct Frame;
    int64_t call(const std::string& callee, const std::vector<int64_t>& args, int depth);
    int64_t call_builtin(const std::string& name, const std::vector<int64_t>& args, bool& found);
    int64_t new_block(Block block);
    Block& block_at(int64_t address, size_t& offset);
    int64_t load(int64_t address, int width);
    void store(int64_t address, int64_t value, int width);
    std::string text_of(int64_t value);

    std::map<std::string, middle::mir::mir::Mir> functions_;
    std::map<std::string, HostFn> hosts_;
    std::vector<Block> blocks_;
    std::string output_;
    std::string broken_;  // why the added functions cannot run, if they cannot
    uint64_t steps_ = 0;
};

}  // namespace kivo::testing
