use b::fb;
pub fn fa() -> i64 { fb() + 1 }
