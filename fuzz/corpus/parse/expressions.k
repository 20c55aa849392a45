fn e() {
    let a = |x, y| x || y;
    let b = [1, 2, 3][0] as f64;
    let c = [0; 8];
    let d = { "k": 1, "j": 2 };
    let s = r"raw \n" + 'single' + """triple "" quote""";
    let m = match v { 1 | 2 => a, n @ 3..=9 if n > 4 => { b }, Point { x, .. } => c, (p, q) => d, _ => 0, };
    x.await?.field.method::<i64>(1, 2,).await;
    Vec::<i64>::new(5); trait::Show<i64, T>; println!("{}", x); a::b::c(d);
    unsafe { *p = &mut q; } comptime { 1 }
    v[i] <<= 2; t.x >>= 1; y ^= !z | w & -u;
    [dynamic]i64 { 1, 2 };
    (a || b) && c || d;
}
