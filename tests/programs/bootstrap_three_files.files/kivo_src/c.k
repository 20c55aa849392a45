const K: i64 = 1;
