fn helper() -> i64 { 41 }
