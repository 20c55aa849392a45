// Arrays: open addressing with linear probing over two tables of 2^20
// slots (keys and values), indexes masked to the table size.
fn insert(keys: &mut [i64; 1048576], vals: &mut [i64; 1048576], key: i64, val: i64) {
    let mut i = (key * 2654435761) & 1048575;
    while keys[i] != 0 && keys[i] != key {
        i = (i + 1) & 1048575;
    }
    keys[i] = key;
    vals[i] = vals[i] + val;
}

fn lookup(keys: &[i64; 1048576], vals: &[i64; 1048576], key: i64) -> i64 {
    let mut i = (key * 2654435761) & 1048575;
    while keys[i] != 0 {
        if keys[i] == key { return vals[i]; }
        i = (i + 1) & 1048575;
    }
    0
}

fn main() -> i64 {
    let mut keys = [0; 1048576];
    let mut vals = [0; 1048576];
    let mut x = 12345;
    for n in 0..700000 {
        x = (x * 1103515245 + 12345) % 2147483648;
        insert(&mut keys, &mut vals, x % 900000 + 1, n % 7);
    }
    let mut check = 0;
    for round in 0..12 {
        for k in 1..900001 {
            check = (check + lookup(&keys, &vals, k) * (round + 1)) % 1000000007;
        }
    }
    println(check);
    0
}
