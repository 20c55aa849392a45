/*
 * Executes MIR functions directly, so that tests can compare what they compute, print or fail
 * with. `run` resets the output and step count and hands over to `call`, which picks a host
 * function, a registered function or a builtin. A registered function gets a `Frame` with its own
 * slots, which steps through the statements, evaluates expressions and comes back to `call` for
 * nested calls. Memory blocks belong to the runner and are shared by all frames. Any failure is
 * thrown as one error type and becomes the error text of the result, so functions have to be added
 * before the run.
 */
#include "middle/mir_runner.hpp"

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <stdexcept>

namespace kivo::testing {

namespace mir = middle::mir::mir;
using mir::MirExpr;
using mir::MirStmt;

namespace {

// A type of its own lets `run` turn the interpreter's failures into a result while other
// exceptions pass through.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being marked as not returning, it can end a function that has to give a value, as in `binary`
// and `eval`.
[[noreturn]] void fail(std::string message) { throw RunError(std::move(message)); }

// Blocks live at distinct, recognisable addresses: base + index << 24 + offset.
constexpr int64_t kBlockBase = int64_t{0x5a} << 40;
// The low 24 bits are the offset, so blocks stay apart only while each is at most 16 MiB: offset
// 2^24 in block 0 would be the address of block 1.
constexpr int kBlockShift = 24;
// Counted over all frames of one run, not per function, so that endless loops end in an error.
constexpr uint64_t kMaxSteps = 50'000'000;
// Each interpreted call nests several native ones, so the limit turns runaway recursion into an
// error before it can use up the native stack.
constexpr int kMaxDepth = 2000;

int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

// Sum, difference and product are computed unsigned, since signed overflow is undefined in C++
// while unsigned arithmetic wraps. Comparisons and logical operators give 0 or 1.
int64_t binary(std::string_view op, int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    if (op == "+") return wrap(ua + ub);
    if (op == "-") return wrap(ua - ub);
    if (op == "*") return wrap(ua * ub);
    if (op == "/" || op == "%") {
        if (b == 0) fail(fmt::format("division by zero ({} {} {})", a, op, b));
        // The quotient of the smallest value and -1 does not fit in 64 bits and the division would
        // be undefined. The result is fixed to the wrapped quotient, the smallest value itself,
        // with remainder 0.
        if (a == INT64_MIN && b == -1) return op == "/" ? a : 0;
        return op == "/" ? a / b : a % b;
    }
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "&") return a & b;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    // Only the low six bits of the count are used, which keeps the shift defined: a count of 64
    // shifts by 0 and 65 shifts by 1.
    if (op == "<<") return wrap(ua << (ub & 63));
    if (op == ">>") return a >> (ub & 63);
    // Both operands were evaluated by the caller, so there is no short circuit at this point.
    if (op == "&&") return a != 0 && b != 0;
    if (op == "||") return a != 0 || b != 0;
    fail(fmt::format("unknown operator '{}'", op));
}

// Decides which callee names `call_builtin` sends to `binary`. An operator missing here would end
// as an unknown function even if `binary` handled it.
bool is_binary_callee(std::string_view s) {
    static constexpr std::string_view ops[] = {"-", "/", "%", "&", "|", "^", "<<", ">>", "==", "!=",
                                               "<", ">", "<=", ">=", "&&", "||", "+", "*"};
    for (auto op : ops)
        if (s == op) return true;
    return false;
}

// Tells the enclosing bodies how a statement ended. Loops consume Break and Continue; Return
// travels up to `call`.
enum class Flow { Normal, Break, Continue, Return };

}  // namespace

// The state of one call. It refers to the runner and the function without owning them, so both
// have to outlive it. Slot numbers and expression ids look alike but are separate: a `Var` or a
// destination names a slot, an operand names an expression.
struct Frame {
    MirRunner& runner;
    const mir::Mir& fn;
    int depth;
    std::vector<int64_t> slots;
    // Kept beside the values because a slot holding 0 would otherwise look the same as one that
    // was never written.
    std::vector<bool> written;
    int64_t returned = 0;

    Frame(MirRunner& r, const mir::Mir& f, int d) : runner(r), fn(f), depth(d) {}

    void write(uint32_t id, int64_t v) {
        if (id >= slots.size()) {
            // Growing fills the gap with zeros marked as unwritten: a first write to slot 5 leaves
            // slots 0 to 4 unreadable.
            slots.resize(id + 1);
            written.resize(id + 1);
        }
        slots[id] = v;
        written[id] = true;
    }
    int64_t read(uint32_t id) const {
        if (id >= slots.size() || !written[id])
            fail(fmt::format("{}: read of slot {} that nothing wrote", fn.name.value_or("anon"), id));
        return slots[id];
    }

    // Nothing is cached, so an id used twice is computed twice. For a string, struct or stack
    // array that means a new block, with a new address, each time.
    int64_t eval(uint32_t id) {
        const MirExpr* e = fn.exprs.get(id);
        if (!e) fail(fmt::format("{}: id {} has no expression", fn.name.value_or("anon"), id));
        if (auto x = e->as<MirExpr::Var>()) return read(x->id);
        if (auto x = e->as<MirExpr::Lit>()) return x->value;
        if (auto x = e->as<MirExpr::ConstEval>()) return x->value;
        if (auto x = e->as<MirExpr::TimingOwned>()) return read(x->id);
        if (auto x = e->as<MirExpr::StringLit>()) {
            MirRunner::Block b;
            b.is_string = true;
            b.text = x->text;
            return runner.new_block(std::move(b));
        }
        if (auto x = e->as<MirExpr::FString>()) {
            if (x->parts.empty()) return 0;
            MirRunner::Block b;
            b.is_string = true;
            // Each part is evaluated and turned into text before the new block exists: strings
            // contribute their text, other values their decimal form.
            for (uint32_t p : x->parts) b.text += runner.text_of(eval(p));
            return runner.new_block(std::move(b));
        }
        if (auto x = e->as<MirExpr::Struct>()) {
            MirRunner::Block b;
            for (const auto& [name, fid] : x->fields) {
                // The value is computed before the bytes grow, and each field takes the next eight
                // bytes, so the third field lies at offset 16.
                int64_t v = eval(fid);
                b.fields.push_back(name);
                b.bytes.resize(b.bytes.size() + 8);
                std::memcpy(b.bytes.data() + b.bytes.size() - 8, &v, 8);
            }
            b.length = x->fields.size();
            return runner.new_block(std::move(b));
        }
        if (auto x = e->as<MirExpr::FieldAccess>()) {
            int64_t base = eval(x->base);
            size_t offset = 0;
            MirRunner::Block& b = runner.block_at(base, offset);
            // A field's position in the name list gives its offset, eight bytes per field,
            // whatever its type.
            for (size_t i = 0; i < b.fields.size(); ++i)
                if (b.fields[i] == x->field) return runner.load(base + static_cast<int64_t>(i * 8), 8);
            fail(fmt::format("no field '{}' in the struct at {}", x->field, base));
        }
        if (e->is<MirExpr::Syscall>()) fail("system calls are not run here");
        if (e->is<MirExpr::AddressOf>()) fail("addresses of slots are not run here");
        if (auto x = e->as<MirExpr::As>()) {
            int64_t v = eval(x->operand);
            using middle::types::TypeTag;
            // Narrowing keeps the low bits and then extends them by the sign of the target: 200
            // becomes -56 as I8 and stays 200 as U8. Bool gives 0 or 1, and types not listed leave
            // the value as it is.
            switch (x->target->tag()) {
                case TypeTag::I8: return static_cast<int8_t>(v);
                case TypeTag::I16: return static_cast<int16_t>(v);
                case TypeTag::I32: return static_cast<int32_t>(v);
                case TypeTag::U8: return static_cast<uint8_t>(v);
                case TypeTag::U16: return static_cast<uint16_t>(v);
                case TypeTag::U32: return static_cast<uint32_t>(v);
                case TypeTag::Bool: return v != 0;
                default: return v;
            }
        }
        // As a plain value a range is just its start. `ForRange` needs the end too, so it fetches
        // the range expression itself.
        if (auto x = e->as<MirExpr::Range>()) return eval(x->start);
        if (auto x = e->as<MirExpr::Deref>()) return runner.load(eval(x->ptr), x->width);
        if (auto x = e->as<MirExpr::BinaryOp>()) {
            // Separate statements fix the order, left before right, which C++ does not promise for
            // the arguments of one call. It matters because evaluation can create blocks.
            int64_t l = eval(x->left);
            int64_t r = eval(x->right);
            return binary(x->op, l, r);
        }
        if (auto x = e->as<MirExpr::StackArray>()) {
            MirRunner::Block b;
            // The bytes start as zero, so elements that are not given read as 0. Elements beyond
            // the size are neither stored nor evaluated.
            b.bytes.resize(x->size * 8);
            for (size_t i = 0; i < x->elements.size() && i < x->size; ++i) {
                int64_t v = eval(x->elements[i]);
                std::memcpy(b.bytes.data() + i * 8, &v, 8);
            }
            b.length = x->size;
            return runner.new_block(std::move(b));
        }
        if (auto x = e->as<MirExpr::SemiringFold>()) {
            // Starting from the identity makes a fold without operands give 0 for a sum and 1 for
            // a product.
            int64_t acc = x->op == mir::SemiringOp::Add ? 0 : 1;
            for (uint32_t o : x->operands) acc = binary(x->op == mir::SemiringOp::Add ? "+" : "*", acc, eval(o));
            return acc;
        }
        fail("unknown expression kind");
    }

    std::vector<int64_t> eval_all(const mir::IdList& ids) {
        std::vector<int64_t> out;
        for (uint32_t id : ids) out.push_back(eval(id));
        return out;
    }

    // Stops at the first statement that ends in anything but Normal and passes that on, so later
    // statements of the body are skipped.
    Flow run(const mir::MirBody& body) {
        for (const auto& s : body) {
            Flow f = step(s);
            if (f != Flow::Normal) return f;
        }
        return Flow::Normal;
    }

    Flow step(const MirStmt& s) {
        if (++runner.steps_ > kMaxSteps) fail("step limit reached (endless loop?)");
        if (auto x = s.as<MirStmt::Assign>()) {
            // An assignment whose value has no expression stores 0. This is the one place where
            // such an id is accepted, which is why `operands_without_expr` leaves assignments out.
            write(x->dest, fn.exprs.contains(x->value) ? eval(x->value) : 0);
        } else if (auto x = s.as<MirStmt::Call>()) {
            // The arguments are evaluated in this frame, and the result is written once the
            // callee's frame is finished.
            write(x->dest, runner.call(x->callee, eval_all(x->args), depth + 1));
        } else if (auto x = s.as<MirStmt::VoidCall>()) {
            runner.call(x->callee, eval_all(x->args), depth + 1);
        } else if (auto x = s.as<MirStmt::Return>()) {
            returned = eval(x->value);
            return Flow::Return;
        } else if (auto x = s.as<MirStmt::FoldAssign>()) {
            int64_t acc = x->op == mir::SemiringOp::Add ? 0 : 1;
            for (uint32_t o : x->operands) acc = binary(x->op == mir::SemiringOp::Add ? "+" : "*", acc, eval(o));
            write(x->dest, acc);
        } else if (s.is<MirStmt::Nop>()) {
        } else if (auto x = s.as<MirStmt::Eval>()) {
            // Only the check is wanted: reading fails if the slot was never written, and the value
            // is dropped.
            read(x->id);
        } else if (auto x = s.as<MirStmt::If>()) {
            // The branch's outcome is returned as it is, so a Break inside an `If` reaches the
            // loop around it.
            return run(eval(x->cond) != 0 ? x->then_body : x->else_body);
        } else if (auto x = s.as<MirStmt::TryProp>()) {
            // A cell has a flag in its first byte and the payload at offset 8, as `make_cell` lays
            // it out. On success the payload goes to one slot; otherwise the other slot gets the
            // address of the whole cell. Execution goes on with the next statement either way.
            int64_t cell = eval(x->value);
            if (runner.load(cell, 1) == 1)
                write(x->ok_dest, runner.load(cell + 8, 8));
            else
                write(x->err_dest, cell);
        } else if (auto x = s.as<MirStmt::MapNew>()) {
            write(x->dest, runner.new_block(MirRunner::Block{}));
        } else if (auto x = s.as<MirStmt::DictInsert>()) {
            size_t off = 0;
            int64_t key = eval(x->key), value = eval(x->value);
            runner.block_at(eval(x->map), off).map[key] = value;
        } else if (auto x = s.as<MirStmt::DictGet>()) {
            size_t off = 0;
            int64_t key = eval(x->key);
            auto& m = runner.block_at(eval(x->map), off).map;
            auto it = m.find(key);
            // A missing key gives 0, which cannot be told apart from a stored 0.
            write(x->dest, it == m.end() ? 0 : it->second);
        } else if (auto x = s.as<MirStmt::StructInit>()) {
            MirRunner::Block b;
            for (const auto& [name, fid] : x->fields) {
                int64_t v = eval(fid);
                b.fields.push_back(name);
                b.bytes.resize(b.bytes.size() + 8);
                std::memcpy(b.bytes.data() + b.bytes.size() - 8, &v, 8);
            }
            write(x->dest, runner.new_block(std::move(b)));
        } else if (auto x = s.as<MirStmt::ForRange>()) {
            // Evaluating the id would give only the start, so the range is read from the table,
            // and any other expression is refused.
            const MirExpr* e = fn.exprs.get(x->range);
            const auto* range = e ? e->as<MirExpr::Range>() : nullptr;
            if (!range) fail(fmt::format("ForRange over id {}, which is not a Range", x->range));
            // Both bounds are computed once, before the first pass; changes the body makes to
            // their sources do not move the end. The loop variable is written even if no pass
            // follows.
            int64_t start = eval(range->start);
            int64_t end = eval(range->end);
            write(x->var_id, start);
            // An inclusive loop stops after its last value, never past it.
            bool more = x->inclusive ? start <= end : start < end;
            while (more) {
                Flow f = run(x->body);
                if (f == Flow::Break) break;
                if (f == Flow::Return) return f;
                // The variable is read back, so a change made by the body counts. An inclusive
                // loop compares the value before the increment: with an end of INT64_MAX the
                // increment wraps to the smallest value, and a comparison after it would never
                // stop. A Continue arrives here too and still advances.
                const int64_t at = read(x->var_id);
                write(x->var_id, binary("+", at, 1));
                more = x->inclusive ? at != end : read(x->var_id) < end;
            }
        } else if (auto x = s.as<MirStmt::While>()) {
            // The condition is evaluated again before each pass, and Continue simply leads back to
            // it.
            while (eval(x->cond) != 0) {
                Flow f = run(x->body);
                if (f == Flow::Break) break;
                if (f == Flow::Return) return f;
            }
        } else if (s.is<MirStmt::Break>()) {
            return Flow::Break;
        } else if (s.is<MirStmt::Continue>()) {
            return Flow::Continue;
        } else if (auto x = s.as<MirStmt::Swap>()) {
            // The size is in bytes. Both bytes are loaded before either is stored, so neither is
            // lost; a size of zero or less swaps nothing.
            int64_t a = eval(x->first), b = eval(x->second), n = eval(x->size);
            for (int64_t i = 0; i < n; ++i) {
                int64_t va = runner.load(a + i, 1), vb = runner.load(b + i, 1);
                runner.store(a + i, vb, 1);
                runner.store(b + i, va, 1);
            }
        } else if (auto x = s.as<MirStmt::PreCheck>()) {
            if (eval(x->cond) == 0) fail("assertion failed: " + x->message);
        } else if (auto x = s.as<MirStmt::PostCheck>()) {
            if (eval(x->cond) == 0) fail("assertion failed: " + x->message);
        } else if (auto x = s.as<MirStmt::InvariantCheck>()) {
            if (eval(x->cond) == 0) fail("assertion failed: " + x->message);
        } else if (auto x = s.as<MirStmt::PtrStore>()) {
            int64_t p = eval(x->ptr), v = eval(x->value);
            runner.store(p, v, x->width);
        }
        return Flow::Normal;
    }
};

namespace {

// Visits a statement before those nested in it, at any depth, so callers see each statement once.
void walk(const mir::MirBody& body, const std::function<void(const MirStmt&)>& visit) {
    for (const auto& s : body) {
        visit(s);
        for (const auto* nested : mir::stmt_bodies(s)) walk(*nested, visit);
    }
}

}  // namespace

std::vector<uint32_t> MirRunner::operands_without_expr(const mir::Mir& m) {
    std::vector<uint32_t> missing;
    auto check = [&](uint32_t id) {
        if (!m.exprs.contains(id)) missing.push_back(id);
    };
    // Leaving the callback skips only the one assignment, and the walk goes on. The loop below
    // covers the whole expression table, including entries that no statement uses. An id may be
    // listed more than once.
    walk(m.stmts, [&](const MirStmt& s) {
        if (s.is<MirStmt::Assign>()) return;
        for (uint32_t id : mir::stmt_operands(s)) check(id);
    });
    for (const auto& [id, e] : m.exprs)
        for (uint32_t operand : mir::expr_operands(e)) check(operand);
    return missing;
}

void MirRunner::add(mir::Mir m) {
    std::string name = m.name.value_or("anon");
    // The defect is only noted here, with the first missing id, and `run` then refuses to start.
    // Adding a function under the same name again replaces the function but does not clear the
    // note.
    if (auto missing = operands_without_expr(m); !missing.empty())
        broken_ += fmt::format("{}: operand {} has no expression\n", name, missing.front());
    functions_.insert_or_assign(name, std::move(m));
}

void MirRunner::add_host(std::string name, HostFn fn) { hosts_.insert_or_assign(std::move(name), std::move(fn)); }

int64_t MirRunner::new_block(Block block) {
    blocks_.push_back(std::move(block));
    // The address follows from the block's position: block 2 starts at the base plus 2 << 24.
    // Blocks are never removed here, so an address keeps its meaning for later runs of the same
    // runner.
    return kBlockBase + (static_cast<int64_t>(blocks_.size() - 1) << kBlockShift);
}

// Splits an address into block and offset: base + (2 << 24) + 16 is block 2, offset 16. The offset
// is not compared with the block's size; `load` and `store` do that for their own width.
MirRunner::Block& MirRunner::block_at(int64_t address, size_t& offset) {
    int64_t rel = address - kBlockBase;
    if (rel < 0) fail(fmt::format("{} is not an address", address));
    size_t index = static_cast<size_t>(rel >> kBlockShift);
    if (index >= blocks_.size()) fail(fmt::format("{} is not an address", address));
    offset = static_cast<size_t>(rel & ((int64_t{1} << kBlockShift) - 1));
    return blocks_[index];
}

int64_t MirRunner::load(int64_t address, int width) {
    size_t off = 0;
    Block& b = block_at(address, off);
    if (off + width > b.bytes.size()) fail(fmt::format("read of {} bytes past the end of a block", width));
    // Starting from zero makes narrow loads unsigned: on a little-endian machine a byte 0xff reads
    // as 255, not -1. The width must not exceed 8, the size of this variable.
    uint64_t v = 0;
    std::memcpy(&v, b.bytes.data() + off, width);
    return static_cast<int64_t>(v);
}

void MirRunner::store(int64_t address, int64_t value, int width) {
    size_t off = 0;
    Block& b = block_at(address, off);
    if (off + width > b.bytes.size()) fail(fmt::format("write of {} bytes past the end of a block", width));
    std::memcpy(b.bytes.data() + off, &value, width);
}

int64_t MirRunner::make_cell(bool ok, int64_t payload) {
    Block b;
    b.bytes.resize(16);
    b.bytes[0] = ok ? 1 : 0;
    std::memcpy(b.bytes.data() + 8, &payload, 8);
    return new_block(std::move(b));
}

// A value within the range of existing blocks is treated as an address, and if it falls in a
// string block the whole text is returned, whatever the offset. Other blocks and plain numbers
// print as decimal.
std::string MirRunner::text_of(int64_t value) {
    int64_t rel = value - kBlockBase;
    if (rel >= 0 && static_cast<size_t>(rel >> kBlockShift) < blocks_.size()) {
        size_t off = 0;
        Block& b = block_at(value, off);
        if (b.is_string) return b.text;
    }
    return std::to_string(value);
}

// A builtin is matched by name and, except for println, by argument count too. If nothing matches,
// `found` is false and the returned 0 means nothing.
int64_t MirRunner::call_builtin(const std::string& name, const std::vector<int64_t>& a, bool& found) {
    found = true;
    auto array_cell = [&](int64_t arr, int64_t i) {
        size_t off = 0;
        Block& b = block_at(arr, off);
        // The limit is the array's length, not the bytes it holds. The negative test comes first
        // because a negative index would turn into a huge number in the cast.
        if (i < 0 || static_cast<size_t>(i) >= b.length)
            fail(fmt::format("array index {} out of bounds (length {})", i, b.length));
        return arr + i * 8;
    };
    if (is_binary_callee(name) && a.size() == 2) return binary(name, a[0], a[1]);
    if (name == "!" && a.size() == 1) return ~a[0];
    // Subtracting in unsigned arithmetic keeps the smallest value defined: it negates to itself.
    if (name == "unary_minus" && a.size() == 1) return wrap(0 - static_cast<uint64_t>(a[0]));
    if ((name == "array_get" || name == "stack_array_get") && a.size() == 2) return load(array_cell(a[0], a[1]), 8);
    if (name == "array_set" && a.size() == 3) {
        store(array_cell(a[0], a[1]), a[2], 8);
        return 0;
    }
    if (name == "array_new" && a.size() == 2) {
        Block b;
        // Provides the bytes without setting a length, so indexed access depends on
        // `array_set_len` or pushes to raise it.
        b.bytes.resize(static_cast<size_t>(a[0]) * 8);
        return new_block(std::move(b));
    }
    if (name == "array_set_len" && a.size() == 2) {
        size_t off = 0;
        Block& b = block_at(a[0], off);
        b.length = static_cast<size_t>(a[1]);
        // The bytes only grow here. Shortening the array changes the length alone and leaves the
        // later elements in place.
        if (b.bytes.size() < b.length * 8) b.bytes.resize(b.length * 8);
        return 0;
    }
    if (name == "array_len" && a.size() == 1) {
        size_t off = 0;
        return static_cast<int64_t>(block_at(a[0], off).length);
    }
    if (name == "array_push" && a.size() == 2) {
        size_t off = 0;
        Block& b = block_at(a[0], off);
        // The size is set from the length and not from the bytes present, so the new element comes
        // directly after the last counted one.
        b.bytes.resize((b.length + 1) * 8);
        std::memcpy(b.bytes.data() + b.length * 8, &a[1], 8);
        ++b.length;
        return 0;
    }
    if (name == "array_bounds_check" && a.size() == 2) {
        // Compared as unsigned, a negative index becomes very large, so one test covers both ends:
        // -1 reads as 2^64 - 1.
        if (static_cast<uint64_t>(a[0]) >= static_cast<uint64_t>(a[1]))
            fail(fmt::format("index out of bounds: the length is {} but the index is {}", a[1], a[0]));
        return 0;
    }
    // Vectors are blocks whose length is the element count; a push keeps the
    // block's address, which is the address the compiled push may move.
    // Maps: number keys only here (text keys are their addresses).
    if (name == "kivo_map_new" && a.size() == 1) return new_block(Block{});
    if (name == "kivo_map_insert" && a.size() == 4) {
        size_t off = 0;
        auto& m = block_at(a[0], off).map;
        // Looked up before the write, since storing creates the key. The result is 1 when an
        // existing value was replaced and 0 for a new key.
        const bool had = m.count(a[1]) != 0;
        m[a[1]] = a[3];
        return had ? 1 : 0;
    }
    if ((name == "kivo_map_get" || name == "kivo_map_contains") && a.size() == 3) {
        size_t off = 0;
        auto& m = block_at(a[0], off).map;
        auto it = m.find(a[1]);
        if (name == "kivo_map_contains") return it != m.end() ? 1 : 0;
        return it == m.end() ? 0 : it->second;
    }
    if (name == "kivo_vec_new" && a.size() == 1) return new_block(Block{});
    if (name == "kivo_vec_push" && a.size() == 2) {
        call_builtin("array_push", a, found);
        return a[0];
    }
    if (name == "kivo_vec_len" && a.size() == 1) return call_builtin("array_len", a, found);
    if (name == "kivo_vec_pop" && a.size() == 1) {
        size_t off = 0;
        Block& b = block_at(a[0], off);
        // An empty vector gives 0 and keeps its length; going on would make the unsigned length
        // wrap.
        if (b.length == 0) return 0;
        int64_t last = load(a[0] + static_cast<int64_t>(b.length - 1) * 8, 8);
        --b.length;
        return last;
    }
    if (name == "__builtin_memset" && a.size() == 3) {
        size_t off = 0;
        Block& b = block_at(a[0], off);
        if (off + static_cast<size_t>(a[2]) > b.bytes.size()) fail("memset past the end of a block");
        std::memset(b.bytes.data() + off, static_cast<int>(a[1]), static_cast<size_t>(a[2]));
        return 0;
    }
    if (name == "println") {
        std::string line;
        for (size_t i = 0; i < a.size(); ++i) line += (i ? " " : "") + text_of(a[i]);
        output_ += line + "\n";
        return 0;
    }
    if ((name == "host_result_is_ok" || name == "option_is_some") && a.size() == 1) return load(a[0], 1) == 1;
    if ((name == "host_result_get_data" || name == "option_get_data") && a.size() == 1) return load(a[0] + 8, 8);
    found = false;
    return 0;
}

// An exact host name comes first, so a test can replace a function of the program. Then come
// registered functions, then the name without its count suffix, and last the builtins.
int64_t MirRunner::call(const std::string& callee, const std::vector<int64_t>& args, int depth) {
    if (depth > kMaxDepth) fail("call depth limit reached");
    if (auto h = hosts_.find(callee); h != hosts_.end()) return h->second(args);

    const mir::Mir* fn = nullptr;
    if (auto f = functions_.find(callee); f != functions_.end()) fn = &f->second;
    std::string base = callee;
    // A callee may carry its argument count: "f_2" called with two arguments also matches "f", but
    // with three it does not. The length test keeps the remaining name from being empty.
    std::string suffix = "_" + std::to_string(args.size());
    if (!fn && callee.size() > suffix.size() && callee.compare(callee.size() - suffix.size(), suffix.size(), suffix) == 0) {
        base = callee.substr(0, callee.size() - suffix.size());
        if (auto f = functions_.find(base); f != functions_.end()) fn = &f->second;
        if (auto h = hosts_.find(base); !fn && h != hosts_.end()) return h->second(args);
    }
    if (!fn) {
        bool found = false;
        // The full name is tried before the shortened one, so "array_get_2" with two arguments
        // ends at "array_get".
        int64_t v = call_builtin(callee, args, found);
        if (!found && base != callee) v = call_builtin(base, args, found);
        if (!found) fail(fmt::format("call of unknown function '{}' with {} arguments", callee, args.size()));
        return v;
    }
    if (fn->params.size() != args.size())
        fail(fmt::format("'{}' takes {} arguments, got {}", callee, fn->params.size(), args.size()));
    Frame frame(*this, *fn, depth);
    // Parameters occupy the slots from 1 on, in order: the first argument goes to slot 1. This is
    // why the counts have to agree before the frame starts.
    for (size_t k = 0; k < args.size(); ++k) frame.write(static_cast<uint32_t>(k + 1), args[k]);
    Flow f = frame.run(fn->stmts);
    // A function that reaches its end without a Return yields 0.
    return f == Flow::Return ? frame.returned : 0;
}

std::string MirRunner::listing() const {
    std::string out;
    for (const auto& [name, fn] : functions_) out += mir::mir_text(fn);
    return out;
}

// Output and step count start afresh, while the blocks of earlier runs and the notes on broken
// functions remain.
RunResult MirRunner::run(std::string_view function, std::vector<int64_t> args) {
    RunResult result;
    output_.clear();
    steps_ = 0;
    try {
        // Placed inside the try block, so a defective function is reported as an ordinary error of
        // the result.
        if (!broken_.empty()) fail(broken_);
        result.value = call(std::string(function), args, 0);
        result.ok = true;
    } catch (const RunError& e) {
        result.error = e.what();
    }
    // Copied after a failure as well, so the lines printed before the error are still available.
    result.output = output_;
    return result;
}

}  // namespace kivo::testing
