// Every vector an operation makes is its own: kept in a sequence, a field
// or across loop passes it keeps its lanes, and an insert or a set leaves
// every other vector unchanged (the set's own variable takes the change).
struct Holder {
    v: i64,
    tag: i64,
}

fn holder(x: i64) -> Holder {
    Holder { v: simd_splat_i32x4(x), tag: x }
}

fn lanes(v: i64) -> i64 {
    simd_extract_i32x4(v, 0) * 1000 + simd_extract_i32x4(v, 1)
}

fn main() {
    // Pushed in a loop.
    let mut kept: Vec<i64> = Vec::new();
    for i in 10..13 {
        kept.push(simd_splat_i32x4(i));
    }
    for v in kept.iter() {
        println!("kept {}", simd_extract_i32x4(*v, 3));
    }

    // In a field, made twice by one call site.
    let h1 = holder(1);
    let h2 = holder(2);
    println!("fields {} {} {}", simd_extract_i32x4(h1.v, 0), simd_extract_i32x4(h2.v, 0), h1.tag + h2.tag);

    // From an earlier pass.
    let mut prev = simd_splat_i32x4(0);
    for i in 1..4 {
        let cur = vector_make_i32x4(i, -i, 0, 0);
        println!("passes {} {}", lanes(prev), lanes(cur));
        prev = cur;
    }

    // An insert gives a new vector; a set changes only its own variable.
    let a = vector_make_i32x4(1, 2, 3, 4);
    let b = a;
    let c = simd_insert_i32x4(b, 7, 0);
    println!("insert {} {} {}", lanes(a), lanes(b), lanes(c));
    let copy = simd_load_i32x4(a);
    let sum = simd_add_i32x4(a, simd_splat_i32x4(0));
    vector_set_i32x4(a, 1, -70);
    println!("set {} {} {} {}", lanes(a), lanes(copy), lanes(sum), lanes(c));
    let wide = vector_make_u64x8(1, 2, 3, 4, 5, 6, 7, 8);
    let wider = vector_add_u64x8(wide, wide);
    vector_set_u64x8(wide, 7, 80);
    println!("u64 {} {}", vector_get_u64x8(wide, 7), vector_get_u64x8(wider, 7));
}
