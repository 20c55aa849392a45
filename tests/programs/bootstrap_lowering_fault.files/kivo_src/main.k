fn main() -> i64 { cuont }
