fn main() -> i64 {
    let cmd = process_command_new("echo");
    process_command_arg(cmd, "hi");
    let out = process_command_output(cmd);
    print_str(process_output_stdout(out));
    process_output_status(out)
}
