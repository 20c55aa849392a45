// The runtime interface every module starts with: host functions, operator
// names, two intrinsics and printf, in declaration order. Type letters:
// l i64, p ptr, v void, i i32, b i8, c i1; "..." marks a variadic function.
// Nine names appear twice; LLVM gives the second copy a suffixed name and
// every lookup finds the first. A name that reaches a host function is
// declared with that function's result, so a call reads what it answers.
#include "backend/codegen/runtime_decls.hpp"

namespace kivo::backend::codegen {

namespace {

const RuntimeDeclaration kDeclarations[] = {
    // time, channels, tasks and network
    {"datetime_now", "l", ""}, {"channel_send", "l", "ll"}, {"channel_recv", "l", "l"},
    {"spawn", "l", "l"}, {"http_get", "l", "p"}, {"tls_handshake", "l", "p"},
    // result cells
    {"host_result_make_ok", "p", "l"}, {"host_result_make_err", "p", "l"}, {"host_result_is_ok", "l", "p"},
    {"host_result_get_data", "l", "p"}, {"host_result_free", "v", "p"},
    // option cells
    {"option_make_some", "p", "l"}, {"option_make_none", "p", ""}, {"option_is_some", "l", "p"},
    {"option_get_data", "l", "p"}, {"option_free", "v", "p"},
    // maps
    {"map_new", "p", ""}, {"map_insert", "v", "pll"}, {"map_get", "l", "pl"}, {"map_free", "v", "p"},
    // printing and timing
    {"print_i64", "v", "l"}, {"print_bool", "v", "l"}, {"print_str", "v", "l"}, {"println_i64", "v", "l"},
    {"test_return_i64", "l", "l"}, {"flush", "v", ""}, {"get_time_us", "l", ""}, {"time_is_up", "l", "ll"},
    {"print_result", "v", "ll"},
    // bit counting and memory fill
    {"llvm.ctpop.i64", "l", "l", false, true}, {"__builtin_ctpop", "l", "l"},
    {"llvm.memset.i64", "v", "pblc", false, true},
    // event reactor
    {"reactor_create", "l", ""}, {"reactor_add", "l", "lll"}, {"reactor_remove", "l", "ll"},
    {"reactor_poll", "l", "llll"}, {"reactor_event_fd", "l", "ll"}, {"reactor_event_flags", "l", "ll"},
    {"reactor_destroy", "l", "l"},
    // wakers and scheduler hooks
    {"waker_create", "l", ""}, {"waker_wake", "l", "l"}, {"waker_consume", "l", "l"}, {"waker_destroy", "v", "l"},
    {"set_nonblocking", "l", "l"}, {"monotonic_ns", "l", ""}, {"scheduler_register_waker", "l", "ll"},
    {"scheduler_run_reactor", "l", "ll"},
    // vector built-ins
    {"__builtin_v4i64_store", "v", "llllll"}, {"__builtin_v4i64_andnot", "v", "llllll"},
    // memory
    {"runtime_malloc", "l", "l"}, {"runtime_free", "v", "l"}, {"runtime_calloc", "l", "ll"},
    {"runtime_realloc", "l", "ll"},
    // checked arrays, first declarations
    {"array_new", "l", "ll"}, {"array_len", "l", "l"}, {"array_get", "l", "ll"}, {"stack_array_get", "l", "ll"},
    {"array_set", "l", "lll"}, {"stack_array_set", "l", "lll"}, {"array_push", "l", "ll"}, {"array_free", "l", "l"},
    {"array_set_len", "l", "ll"},
    // bit-array and sieve routines
    {"avx512_byte_fill", "v", "lll"}, {"clear_bit", "v", "ll"}, {"test_bit", "l", "ll"}, {"sieve_step", "v", "llll"},
    {"avx512_count_bits", "l", "ll"}, {"read_qword_builtin", "l", "ll"}, {"write_qword_builtin", "v", "lll"},
    {"run_sieve", "l", "l"}, {"run_sieve_timed", "l", "ll"}, {"parallel_sieve", "l", "ll"},
    {"parallel_sieve_timed", "l", "lll"},
    // host strings
    {"host_str_concat", "l", "ll"}, {"host_str_to_lowercase", "l", "l"}, {"host_str_to_uppercase", "l", "l"},
    {"host_str_to_ascii_lowercase", "l", "l"}, {"host_str_to_ascii_uppercase", "l", "l"},
    {"host_str_repeat", "l", "ll"}, {"host_str_trim_matches", "l", "lll"},
    {"host_str_trim", "l", "l"}, {"host_str_len", "l", "l"}, {"host_str_starts_with", "l", "ll"},
    {"host_str_ends_with", "l", "ll"}, {"host_str_contains", "l", "ll"}, {"host_str_replace", "l", "lll"},
    {"host_str_split", "l", "ll"}, {"host_str_join", "l", "ll"}, {"host_str_find", "l", "ll"},
    {"host_str_count", "l", "ll"}, {"host_str_strip", "l", "l"}, {"host_str_lstrip", "l", "l"},
    {"host_str_rstrip", "l", "l"}, {"host_str_isalpha", "l", "l"}, {"host_str_isnumeric", "l", "l"},
    {"host_str_compare", "l", "ll"},
    // checked arrays, second declarations (suffixed by LLVM, never called)
    {"array_push", "v", "ll"}, {"array_len", "l", "l"}, {"array_get", "l", "ll"}, {"stack_array_get", "l", "ll"},
    {"array_set", "v", "lll"}, {"stack_array_set", "v", "lll"}, {"array_free", "v", "l"},
    {"array_set_len", "v", "ll"},
    // runtime start
    {"scheduler::init_runtime", "l", ""},
    // generic conversions
    {"clone_i64", "l", "l"}, {"is_null_i64", "l", "l"}, {"to_string_str", "l", "l"}, {"clone_bool", "l", "l"},
    {"is_null_bool", "l", "l"}, {"to_string_i64", "l", "l"}, {"to_string_bool", "l", "l"},
    // C output and the second line printer
    {"printf", "i", "p", true}, {"println_i64", "l", "l"},
    // runtime arrays and printing
    {"kivo_array_get_i64", "l", "ll"}, {"kivo_array_set_i64", "v", "lll"}, {"kivo_array_get_bool", "l", "ll"},
    {"kivo_array_set_bool", "v", "lll"}, {"kivo_sieve_new", "l", "l"}, {"kivo_print_i64", "v", "l"},
    {"kivo_println_i64", "v", "l"},
    // operator symbols
    {"==", "l", "ll"}, {"!=", "l", "ll"}, {"<", "l", "ll"}, {">", "l", "ll"}, {"<=", "l", "ll"},
    {">=", "l", "ll"}, {"+", "l", "ll"}, {"-", "l", "ll"}, {"*", "l", "ll"}, {"/", "l", "ll"}, {"%", "l", "ll"},
    // operator words
    {"eq_i64", "l", "ll"}, {"ne_i64", "l", "ll"}, {"lt_i64", "l", "ll"}, {"gt_i64", "l", "ll"},
    {"le_i64", "l", "ll"}, {"ge_i64", "l", "ll"}, {"add_i64", "l", "ll"}, {"sub_i64", "l", "ll"},
    {"mul_i64", "l", "ll"}, {"div_i64", "l", "ll"}, {"mod_i64", "l", "ll"}, {"and_i64", "l", "ll"},
    {"or_i64", "l", "ll"}, {"not_i64", "l", "l"}, {"shl_i64", "l", "ll"}, {"shr_i64", "l", "ll"},
    {"xor_i64", "l", "ll"}, {"call_i64", "l", "ll"},
};

}  // namespace

std::span<const RuntimeDeclaration> runtime_declarations() { return kDeclarations; }

}  // namespace kivo::backend::codegen
