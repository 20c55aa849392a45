//! Stub for std::process — Command execution
extern fn process_command_new(cmd: i64) -> i64;
extern fn process_command_arg(cmd: i64, arg: i64);
extern fn process_command_output(cmd: i64) -> i64;
extern fn process_output_stdout(output: i64) -> i64;
pub struct Command { pub inner: i64; }
