fn main() -> i64 {
    let cmd = process_command_new("kivo-no-such-program");
    let status = process_command_status(cmd);
    let again = process_command_status(cmd);
    status + again
}
