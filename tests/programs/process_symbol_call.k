fn main() -> i64 { labs(0 - 5) + getpid() * 0 }
