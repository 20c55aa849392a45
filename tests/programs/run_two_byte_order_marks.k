﻿fn main() -> i64 { 40 + 2 }
