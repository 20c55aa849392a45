// Ranges whose bounds sit at the limits of their type walk exactly the
// values between them: unsigned bounds past the sign bit compare unsigned,
// and an inclusive range that ends at the largest (or, walked backwards,
// starts from the smallest) value stops there instead of wrapping around.
use std::collections::BTreeMap;

fn main() {
    let a = 9223372036854775800u64;
    let b = 9223372036854775810u64;

    // `for` over written ranges: count, first and last.
    let mut n = 0;
    let mut first = 0u64;
    let mut last = 0u64;
    for x in a..b {
        if n == 0 { first = x; }
        last = x;
        n += 1;
    }
    println!("u64 across the sign bit: {} from {} to {}", n, first, last);
    n = 0;
    for x in a..=b { last = x; n += 1; }
    println!("u64 inclusive across the sign bit: {} to {}", n, last);
    n = 0;
    for x in (u64::MAX - 2)..=u64::MAX { last = x; n += 1; }
    println!("u64 to MAX: {} to {}", n, last);
    n = 0;
    for _ in u64::MAX..u64::MAX { n += 1; }
    println!("u64 MAX..MAX: {}", n);
    n = 0;
    for _ in u64::MAX..=u64::MAX { n += 1; }
    println!("u64 MAX..=MAX: {}", n);
    n = 0;
    for _ in b..a { n += 1; }
    println!("u64 backwards bounds: {}", n);

    let mut s = 0u32;
    n = 0;
    for x in 250u8..=u8::MAX { s += x as u32; n += 1; }
    println!("u8 to MAX: {} sum {}", n, s);
    let mut t = 0i32;
    n = 0;
    for x in 125i8..=i8::MAX { t += x as i32; n += 1; }
    println!("i8 to MAX: {} sum {}", n, t);
    t = 0;
    n = 0;
    for x in i8::MIN..=-126i8 { t += x as i32; n += 1; }
    println!("i8 from MIN: {} sum {}", n, t);
    s = 0;
    n = 0;
    for x in 65533u16..=u16::MAX { s += x as u32; n += 1; }
    println!("u16 to MAX: {} sum {}", n, s);
    n = 0;
    let mut l16 = 0i16;
    for x in i16::MAX - 3..=i16::MAX { l16 = x; n += 1; }
    println!("i16 to MAX: {} to {}", n, l16);
    n = 0;
    let mut l32 = 0u32;
    for x in u32::MAX - 1..=u32::MAX { l32 = x; n += 1; }
    println!("u32 to MAX: {} to {}", n, l32);
    n = 0;
    let mut li32 = 0i32;
    for x in i32::MAX - 2..=i32::MAX { li32 = x; n += 1; }
    println!("i32 to MAX: {} to {}", n, li32);
    n = 0;
    let mut l64 = 0i64;
    for x in i64::MAX - 1..=i64::MAX { l64 = x; n += 1; }
    println!("i64 to MAX: {} to {}", n, l64);
    n = 0;
    for x in i64::MIN..i64::MIN + 3 { l64 = x; n += 1; }
    println!("i64 from MIN: {} to {}", n, l64);
    n = 0;
    let mut lu = 0usize;
    for x in usize::MAX - 4..=usize::MAX { lu = x; n += 1; }
    println!("usize to MAX: {} to {}", n, lu);
    n = 0;
    let mut li = 0isize;
    for x in isize::MAX - 1..=isize::MAX { li = x; n += 1; }
    println!("isize to MAX: {} to {}", n, li);
    n = 0;
    for x in 5u8..=4 { n += 1; }
    println!("u8 empty inclusive: {}", n);

    // `break` and `continue` inside a range that ends at MAX.
    n = 0;
    for x in 250u8..=u8::MAX {
        if x % 2 == 0 { continue; }
        n += 1;
    }
    println!("odd bytes to MAX: {}", n);
    n = 0;
    for x in (u64::MAX - 5)..=u64::MAX {
        if x == u64::MAX - 1 { break; }
        n += 1;
    }
    println!("u64 to MAX broken: {}", n);

    // Ranges kept in a variable.
    let kept = (u64::MAX - 3)..=u64::MAX;
    n = 0;
    for x in kept { last = x; n += 1; }
    println!("kept u64 to MAX: {} to {}", n, last);
    let across = a..b;
    n = 0;
    for _ in across { n += 1; }
    println!("kept u64 across the sign bit: {}", n);

    // Iterator chains over the same ranges.
    println!("count {} {} {}", (a..b).count(), (a..=b).count(), ((u64::MAX - 6)..=u64::MAX).count());
    println!("sum {}", (i64::MAX - 3..=i64::MAX).map(|x| x - i64::MAX).sum::<i64>());
    println!("sum {}", (a..b).map(|x| x - a).sum::<u64>());
    println!("sum {}", (250u8..=u8::MAX).map(|x| x as u32).sum::<u32>());
    println!("rev {:?}", (250u8..=u8::MAX).rev().collect::<Vec<u8>>());
    println!("rev {:?}", ((u64::MAX - 2)..=u64::MAX).rev().collect::<Vec<u64>>());
    println!("rev {:?}", (i8::MIN..=-125i8).rev().collect::<Vec<i8>>());
    println!("rev {:?}", (0u64..=2).rev().collect::<Vec<u64>>());
    println!("rev {:?}", (a..a + 3).rev().collect::<Vec<u64>>());
    println!("rev {:?}", (i64::MIN..=i64::MIN + 1).rev().collect::<Vec<i64>>());
    println!("step_by {:?}", ((u64::MAX - 10)..=u64::MAX).step_by(4).collect::<Vec<u64>>());
    println!("step_by {:?}", (a..b).step_by(3).map(|x| x - a).collect::<Vec<u64>>());
    println!("step_by {:?}", (240u8..=u8::MAX).step_by(5).collect::<Vec<u8>>());
    println!("last {:?} max {:?} min {:?}", (a..b).last(), (a..b).max(), (a..=b).min());
    println!("last {:?}", (i32::MAX - 3..=i32::MAX).last());
    println!("position {:?}", (a..b).position(|x| x == 9223372036854775808u64));
    println!("filter {:?}", ((u64::MAX - 9)..=u64::MAX).filter(|x| x % 3 == 0).collect::<Vec<u64>>());
    println!("zip {:?}", (0..10).zip(253u8..=u8::MAX).collect::<Vec<(i32, u8)>>());
    println!("take {:?}", ((u32::MAX - 1)..=u32::MAX).take(5).collect::<Vec<u32>>());
    println!("skip {:?}", ((u16::MAX - 4)..=u16::MAX).skip(3).collect::<Vec<u16>>());
    println!("contains {} {} {} {}", (a..b).contains(&9223372036854775805u64), (a..b).contains(&5u64),
             (a..=u64::MAX).contains(&u64::MAX), (a..b).contains(&b));
    let mut f = 0;
    (250u8..=u8::MAX).for_each(|_| f += 1);
    println!("for_each {}", f);

    // Open ranges past the sign bit go on until something stops them.
    n = 0;
    for x in a.. {
        if x == b { break; }
        n += 1;
    }
    println!("open u64 across the sign bit: {}", n);
    println!("open take {:?}", (a..).take(3).map(|x| x - a).collect::<Vec<u64>>());
    println!("open zip {:?}", (0..3).zip(b..).map(|(i, x)| x - b + i).collect::<Vec<u64>>());

    // A sorted map's range up to the largest key.
    let mut m = BTreeMap::new();
    m.insert(i64::MAX, 'z');
    m.insert(a as i64, 'a');
    m.insert(7i64, 's');
    println!("map range {:?}", m.range(8..=i64::MAX).collect::<Vec<_>>());
    println!("map range {:?}", m.range(..=i64::MAX - 1).collect::<Vec<_>>());
    let mut bytes = BTreeMap::new();
    bytes.insert(u8::MAX, 1);
    bytes.insert(3u8, 2);
    println!("map range {:?}", bytes.range(3..=u8::MAX).collect::<Vec<_>>());
}
