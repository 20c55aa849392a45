//! Stub for std::mem — Memory operations (compiler intrinsics)
extern fn size_of<T>() -> u64;
extern fn align_of<T>() -> u64;
extern fn offset_of<T>(field: &str) -> u64;
extern fn swap<T>(a: &mut T, b: &mut T);
extern fn replace<T>(dest: &mut T, src: T) -> T;
extern fn drop<T>(val: T);
extern fn needs_drop<T>() -> bool;
