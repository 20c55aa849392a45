// SIMD lowering: calls of vector operations become inline LLVM vector code,
// never runtime calls.
// Needs: a slot for the call's destination; argument ids may be missing
// (they read as 0).
// Guarantees: a vector value is the i64 address of a heap block of its own,
// made anew by every evaluation of an operation that yields a vector (an
// insert and a set included), so no copy changes through another; a lane
// index outside the vector stops the program; an unknown operation gives 0;
// a call with too few arguments or an unusable lane count is a compile
// error, not a stop.
#include <fmt/format.h>

#include <algorithm>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::mir::mir::IdList;
using middle::types::TypeTag;

// Each lane of a splat is one instruction: counts past this make nothing a
// program could use.
constexpr uint32_t kMaxLanes = 64;

SimdLanes make_lanes(const LLVMCodegen& cg, unsigned count, unsigned bits, bool float_lanes) {
  SimdLanes lanes;
  lanes.count = count;
  lanes.bits = bits;
  lanes.float_lanes = float_lanes;
  lanes.no_widening = float_lanes || bits == 64;
  if (float_lanes) {
    lanes.vector = LLVMVectorType(LLVMFloatTypeInContext(cg.context), count);
  } else if (bits == 64) {
    lanes.vector = count == 4 ? cg.v4i64_type : LLVMVectorType(cg.i64_type, count);
  } else {
    lanes.vector = LLVMVectorType(LLVMInt32TypeInContext(cg.context), count);
  }
  return lanes;
}

// "simd::" operations: the lane type from the first type argument, the lane
// count from a number written as the second.
SimdLanes path_lanes(LLVMCodegen& cg, const std::vector<Type>& type_args) {
  unsigned bits = 32;
  bool float_lanes = false;
  if (!type_args.empty()) {
    switch (type_args[0].tag()) {
      case TypeTag::I64:
      case TypeTag::U64: bits = 64; break;
      case TypeTag::F32:
      case TypeTag::F64: float_lanes = true; break;
      default: break;
    }
  }
  unsigned count = 4;
  if (type_args.size() >= 2) {
    if (auto named = type_args[1].as<Type::Named>()) {
      if (auto n = read_field_number(named->name)) {
        if (*n >= 1 && *n <= kMaxLanes) {
          count = *n;
        } else {
          cg.compile_error(
              fmt::format("a SIMD vector of {} lanes is not supported (1 to {} lanes)", *n, kMaxLanes));
        }
      }
    }
  }
  return make_lanes(cg, count, bits, float_lanes);
}

bool has_arguments(LLVMCodegen& cg, std::string_view name, size_t need, size_t have) {
  if (have >= need) return true;
  cg.compile_error(fmt::format("SIMD operation {} takes {} argument{} but is called with {}", name, need,
                               need == 1 ? "" : "s", have));
  return false;
}

LLVMValueRef address_arg(LLVMCodegen& cg, const MirStmt::Call& c, const Mir& mir, size_t i) {
  return cg.to_i64(cg.gen_expr_safe(c.args[i], mir), "to_i64");
}

void store_new_vector(LLVMCodegen& cg, uint32_t dest, LLVMValueRef vector, const SimdLanes& lanes) {
  cg.store_local(dest, cg.simd_new_vec(vector, lanes));
}

// Lane `index` of the vector at `address`: a 32-bit integer lane widened
// by its sign where its type has one (an `i32` lane of -5 reads -5), a float
// lane as a float (store_local converts it). An index outside the vector
// stops the program, as Rust's lane access does.
LLVMValueRef extract_lane(LLVMCodegen& cg, LLVMValueRef address, LLVMValueRef index, const SimdLanes& lanes,
                          bool signed_lanes) {
  gen_bounds_check(cg, index, cg.i64(lanes.count));
  LLVMValueRef lane = LLVMBuildExtractElement(cg.builder(), cg.simd_load_vec(address, lanes), index, "extract");
  if (lanes.no_widening) return lane;
  return signed_lanes ? LLVMBuildSExt(cg.builder(), lane, cg.i64_type, "sext") : cg.simd_zext_i64(lane);
}

// "simd::" lanes are signed unless their type says otherwise.
bool signed_path_lanes(const std::vector<Type>& type_args) {
  if (type_args.empty()) return true;
  switch (type_args[0].tag()) {
    case TypeTag::U8:
    case TypeTag::U16:
    case TypeTag::U32:
    case TypeTag::U64: return false;
    default: return true;
  }
}

LLVMValueRef splat(LLVMCodegen& cg, LLVMValueRef scalar, const SimdLanes& lanes) {
  LLVMValueRef lane = cg.simd_trunc_val(scalar, lanes);
  LLVMValueRef vector = LLVMGetUndef(lanes.vector);
  for (unsigned i = 0; i < lanes.count; ++i) {
    vector = LLVMBuildInsertElement(cg.builder(), vector, lane, cg.i64(i), fmt::format("sp{}", i).c_str());
  }
  return vector;
}

void gen_path_operation(LLVMCodegen& cg, std::string_view name, const MirStmt::Call& c, const Mir& mir) {
  const SimdLanes lanes = path_lanes(cg, c.type_args);
  const std::string_view op = name.substr(6);
  const size_t n = c.args.size();
  if (op == "add" || op == "sub" || op == "mul") {
    store_new_vector(cg, c.dest, cg.simd_binop(lanes, c.args, mir, op), lanes);
  } else if (op == "get" || op == "extract") {
    if (!has_arguments(cg, name, 2, n)) return cg.store_local(c.dest, cg.i64(0));
    LLVMValueRef address = address_arg(cg, c, mir, 0);
    LLVMValueRef index = address_arg(cg, c, mir, 1);
    cg.store_local(c.dest, extract_lane(cg, address, index, lanes, signed_path_lanes(c.type_args)));
  } else if (op == "splat") {
    if (!has_arguments(cg, name, 1, n)) return cg.store_local(c.dest, cg.i64(0));
    store_new_vector(cg, c.dest, splat(cg, cg.gen_expr_safe(c.args[0], mir), lanes), lanes);
  } else if (op == "is_supported") {
    cg.store_local(c.dest, cg.i64(1));
  } else if (op == "optimal_size") {
    cg.store_local(c.dest, cg.i64(4));
  } else {
    cg.store_local(c.dest, cg.i64(0));  // free, drop and unknown operations
  }
}

// ---- flat names ("simd_add_i32x4", "vector_get_u64x8", "Vector::add") ----

enum class FlatOp { Add, Sub, Mul, Splat, Extract, Insert, Load, Store, Free, Make };

struct FlatName {
  std::string_view prefix;
  FlatOp op;
  size_t args;  // fewer is a compile error (0: any number)
};

// By the name's beginning. "simd_set_*" is not an insert.
constexpr FlatName kFlatOps[] = {
    {"simd_add", FlatOp::Add, 0},         {"vector_add", FlatOp::Add, 0},
    {"simd_sub", FlatOp::Sub, 0},         {"vector_sub", FlatOp::Sub, 0},
    {"simd_mul", FlatOp::Mul, 0},         {"vector_mul", FlatOp::Mul, 0},
    {"simd_splat", FlatOp::Splat, 1},     {"vector_splat", FlatOp::Splat, 1},
    {"simd_extract", FlatOp::Extract, 2}, {"vector_get", FlatOp::Extract, 2},
    {"simd_insert", FlatOp::Insert, 3},   {"vector_set", FlatOp::Insert, 3},
    {"simd_load", FlatOp::Load, 1},       {"simd_store", FlatOp::Store, 2},
    {"simd_free", FlatOp::Free, 0},       {"vector_free", FlatOp::Free, 0},
    {"vector_make", FlatOp::Make, 0},
};

struct LaneText {
  std::string_view text;
  unsigned count;
  unsigned bits;
  bool float_lanes;
};

// The first of these that the name contains, in this order, gives the shape.
constexpr LaneText kLaneTexts[] = {
    {"i32x4", 4, 32, false}, {"i64x2", 2, 64, false}, {"f32x4", 4, 32, true},
    {"u64x8", 8, 64, false}, {"i64x4", 4, 64, false}, {"i32x8", 8, 32, false},
};

struct VectorMethod {
  std::string_view method;
  std::string_view operation;
};

constexpr VectorMethod kVectorMethods[] = {
    {"new", "vector_make"},   {"make", "vector_make"},    {"add", "vector_add"},     {"sub", "vector_sub"},
    {"subtract", "vector_sub"}, {"mul", "vector_mul"},    {"multiply", "vector_mul"}, {"get", "vector_get"},
    {"extract", "vector_get"}, {"set", "vector_set"},     {"insert", "vector_set"},  {"splat", "vector_splat"},
    {"free", "vector_free"},  {"drop", "vector_free"},
};

// `Vector::` methods work on the eight 64-bit lanes that `Vector::new`
// takes and its type declares; other methods keep their name and so match
// no operation.
std::string normalise_vector_method(std::string_view name) {
  if (!name.starts_with("Vector::") && !name.starts_with("Vector__")) return std::string(name);
  const std::string_view method = name.substr(8);
  for (const VectorMethod& m : kVectorMethods) {
    if (m.method == method) return fmt::format("{}_u64x8", m.operation);
  }
  return std::string(name);
}

const LaneText* find_lane_text(std::string_view name) {
  for (const LaneText& t : kLaneTexts) {
    if (name.find(t.text) != std::string_view::npos) return &t;
  }
  return nullptr;
}

const FlatName* find_flat_op(std::string_view name) {
  for (const FlatName& f : kFlatOps) {
    if (name.starts_with(f.prefix)) return &f;
  }
  return nullptr;
}

// vector_make: lane i from argument i; lanes without an argument stay 0.
LLVMValueRef make_vector(LLVMCodegen& cg, const MirStmt::Call& c, const Mir& mir, const SimdLanes& lanes) {
  LLVMValueRef vector = LLVMConstNull(lanes.vector);
  const size_t given = std::min<size_t>(lanes.count, c.args.size());
  for (size_t i = 0; i < given; ++i) {
    LLVMValueRef lane = cg.simd_trunc_val(cg.gen_expr_safe(c.args[i], mir), lanes);
    vector = LLVMBuildInsertElement(cg.builder(), vector, lane, cg.i64(static_cast<int64_t>(i)),
                                    fmt::format("mk{}", i).c_str());
  }
  return vector;
}

// An insert or a set gives a new vector and leaves the one it was given
// unchanged (lowering hands a set's new vector to the place the program
// named). The flat "vector_set_*" names take (vector, index, value) in the
// runtime's order, where inserts and the `Vector::` methods take (vector,
// value, lane). An index outside the vector stops the program.
void insert_lane(LLVMCodegen& cg, std::string_view given, const MirStmt::Call& c, const Mir& mir,
                 const SimdLanes& lanes) {
  const bool index_first = given.starts_with("vector_set");
  LLVMValueRef address = address_arg(cg, c, mir, 0);
  LLVMValueRef scalar = cg.gen_expr_safe(c.args[index_first ? 2 : 1], mir);
  LLVMValueRef index = address_arg(cg, c, mir, index_first ? 1 : 2);
  gen_bounds_check(cg, index, cg.i64(lanes.count));
  LLVMValueRef vector = LLVMBuildInsertElement(cg.builder(), cg.simd_load_vec(address, lanes),
                                               cg.simd_trunc_val(scalar, lanes), index, "ins");
  store_new_vector(cg, c.dest, vector, lanes);
}

void gen_flat_operation(LLVMCodegen& cg, std::string_view given, const MirStmt::Call& c, const Mir& mir) {
  const std::string name = normalise_vector_method(given);
  const LaneText* text = find_lane_text(name);
  if (text == nullptr) return cg.store_local(c.dest, cg.i64(0));
  const SimdLanes lanes = make_lanes(cg, text->count, text->bits, text->float_lanes);
  const FlatName* op = find_flat_op(name);
  if (op == nullptr) return cg.store_local(c.dest, cg.i64(0));
  if (!has_arguments(cg, given, op->args, c.args.size())) return cg.store_local(c.dest, cg.i64(0));
  LLVMValueRef made = nullptr;
  switch (op->op) {
    case FlatOp::Add: made = cg.simd_binop(lanes, c.args, mir, "add"); break;
    case FlatOp::Sub: made = cg.simd_binop(lanes, c.args, mir, "sub"); break;
    case FlatOp::Mul: made = cg.simd_binop(lanes, c.args, mir, "mul"); break;
    case FlatOp::Splat: made = splat(cg, cg.gen_expr_safe(c.args[0], mir), lanes); break;
    case FlatOp::Make: made = make_vector(cg, c, mir, lanes); break;
    case FlatOp::Load: made = cg.simd_load_vec(address_arg(cg, c, mir, 0), lanes); break;
    case FlatOp::Extract: {
      LLVMValueRef address = address_arg(cg, c, mir, 0);
      // Every 32-bit family by name holds `i32` lanes.
      return cg.store_local(c.dest, extract_lane(cg, address, address_arg(cg, c, mir, 1), lanes, true));
    }
    case FlatOp::Insert: return insert_lane(cg, given, c, mir, lanes);
    case FlatOp::Store: {
      LLVMValueRef target = address_arg(cg, c, mir, 0);
      cg.simd_store_vec(target, cg.simd_load_vec(address_arg(cg, c, mir, 1), lanes), lanes);
      return cg.store_local(c.dest, cg.i64(0));
    }
    case FlatOp::Free: return cg.store_local(c.dest, cg.i64(0));
  }
  store_new_vector(cg, c.dest, made, lanes);
}

}  // namespace

bool LLVMCodegen::is_simd_operation(std::string_view name) {
  for (std::string_view prefix : {"simd_", "simd::", "vector_", "Vector::", "Vector__"}) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

void LLVMCodegen::handle_simd_operation(const MirStmt::Call& call, const Mir& mir) {
  const std::string_view name = call.callee;
  if (name.starts_with("simd::")) {
    gen_path_operation(*this, name, call, mir);
  } else {
    gen_flat_operation(*this, name, call, mir);
  }
}

// ---- support operations --------------------------------------------------------

LLVMValueRef LLVMCodegen::simd_new_vec(LLVMValueRef vector, const SimdLanes& lanes) {
  LLVMValueRef block = call(LLVMGetNamedFunction(module_, "runtime_malloc"), {i64(lanes.count * lanes.bits / 8)},
                            "vec_heap");
  LLVMValueRef address = to_i64(block, "vec_addr");
  simd_store_vec(address, vector, lanes);
  return address;
}

// Addresses may come from anywhere a program holds vector data, so a vector
// is read and written with the alignment of one lane only.
LLVMValueRef LLVMCodegen::simd_load_vec(LLVMValueRef address, const SimdLanes& lanes) {
  LLVMValueRef load = LLVMBuildLoad2(builder_, lanes.vector, to_ptr(address, "vec_p"), "vec");
  LLVMSetAlignment(load, lanes.bits / 8);
  return load;
}

void LLVMCodegen::simd_store_vec(LLVMValueRef address, LLVMValueRef vector, const SimdLanes& lanes) {
  LLVMValueRef store = LLVMBuildStore(builder_, vector, to_ptr(address, "vec_p"));
  LLVMSetAlignment(store, lanes.bits / 8);
}

LLVMValueRef LLVMCodegen::simd_trunc_val(LLVMValueRef scalar, const SimdLanes& lanes) {
  if (lanes.float_lanes) {
    LLVMTypeRef f32 = LLVMFloatTypeInContext(context);
    switch (LLVMGetTypeKind(LLVMTypeOf(scalar))) {
      case LLVMFloatTypeKind: return scalar;
      case LLVMDoubleTypeKind: return LLVMBuildFPTrunc(builder_, scalar, f32, "fptrunc");
      default: return LLVMBuildSIToFP(builder_, to_i64(scalar, "to_i64"), f32, "sitofp");
    }
  }
  LLVMValueRef value = to_i64(scalar, "to_i64");
  if (lanes.bits == 64) return value;
  return LLVMBuildTrunc(builder_, value, LLVMInt32TypeInContext(context), "trunc");
}

LLVMValueRef LLVMCodegen::simd_zext_i64(LLVMValueRef value) {
  if (LLVMGetIntTypeWidth(LLVMTypeOf(value)) >= 64) return value;
  return LLVMBuildZExt(builder_, value, i64_type, "zext");
}

LLVMValueRef LLVMCodegen::simd_binop(const SimdLanes& lanes, const IdList& args, const Mir& mir,
                                     std::string_view op) {
  if (args.size() < 2) return LLVMConstNull(lanes.vector);
  LLVMValueRef a = simd_load_vec(to_i64(gen_expr_safe(args[0], mir), "to_i64"), lanes);
  LLVMValueRef b = simd_load_vec(to_i64(gen_expr_safe(args[1], mir), "to_i64"), lanes);
  LLVMValueRef result = nullptr;
  if (op == "add") {
    result = lanes.float_lanes ? LLVMBuildFAdd(builder_, a, b, "vadd") : LLVMBuildAdd(builder_, a, b, "vadd");
  } else if (op == "sub") {
    result = lanes.float_lanes ? LLVMBuildFSub(builder_, a, b, "vsub") : LLVMBuildSub(builder_, a, b, "vsub");
  } else if (op == "mul") {
    result = lanes.float_lanes ? LLVMBuildFMul(builder_, a, b, "vmul") : LLVMBuildMul(builder_, a, b, "vmul");
  } else {
    internal_error(fmt::format("no lane-wise operation {}", op));
  }
  return result;
}

}  // namespace kivo::backend::codegen
