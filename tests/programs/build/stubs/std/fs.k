//! Stub for std::fs — Filesystem
extern fn fs_read_to_string(path: i64) -> i64;
extern fn fs_write(path: i64, data: i64, len: i64) -> i64;
extern fn fs_create_dir(path: i64) -> i64;
extern fn fs_create_dir_all(path: i64) -> i64;
extern fn fs_remove_file(path: i64) -> i64;
extern fn fs_remove_dir(path: i64) -> i64;
extern fn fs_rename(from: i64, to: i64) -> i64;
extern fn fs_copy(from: i64, to: i64) -> i64;
extern fn fs_exists(path: i64) -> i64;
extern fn fs_is_dir(path: i64) -> i64;
extern fn fs_read_dir(path: i64) -> i64;
extern fn fs_canonicalize(path: i64) -> i64;
