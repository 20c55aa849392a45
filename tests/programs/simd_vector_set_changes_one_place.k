// A SIMD vector is a value: a lane set changes the variable, field or
// element it names and no copy of it, wherever the copy went.
struct Holder {
    v: i64,
    tag: i64,
}

struct Outer {
    h: Holder,
}

fn lanes(v: i64) -> i64 {
    vector_get_i32x4(v, 0) * 1000 + vector_get_i32x4(v, 1)
}

fn set_own_copy(v: i64) -> i64 {
    vector_set_i32x4(v, 0, 99);
    lanes(v)
}

fn set_through(h: &mut Holder) {
    vector_set_i32x4(h.v, 0, 4);
}

fn set_pointee(p: &mut i64) {
    vector_set_i32x4(*p, 1, 6);
}

fn main() {
    let a = vector_make_i32x4(1, 2, 3, 4);

    let b = a;
    vector_set_i32x4(b, 0, 7);
    println!("let copy: a {} b {}", lanes(a), lanes(b));

    let mut h = Holder { v: a, tag: 1 };
    vector_set_i32x4(h.v, 1, 8);
    println!("field: a {} h.v {} tag {}", lanes(a), lanes(h.v), h.tag);

    let mut o = Outer { h: Holder { v: a, tag: 0 } };
    vector_set_i32x4(o.h.v, 0, 3);
    set_through(&mut o.h);
    println!("nested field, then through &mut: {} {}", lanes(a), lanes(o.h.v));

    let mut vs: Vec<i64> = Vec::new();
    vs.push(a);
    vs.push(a);
    vector_set_i32x4(vs[0], 0, 5);
    let i = 1;
    let mut hs = vec![Holder { v: a, tag: 1 }, Holder { v: a, tag: 2 }];
    vector_set_i32x4(hs[i].v, 1, 9);
    println!("elements: {} {} {} {} {}", lanes(a), lanes(vs[0]), lanes(vs[1]), lanes(hs[0].v), lanes(hs[1].v));

    let mut t = (a, 5);
    vector_set_i32x4(t.0, 0, 8);
    println!("tuple: {} {} {}", lanes(a), lanes(t.0), t.1);

    println!("argument: {} then a {}", set_own_copy(a), lanes(a));
    let mut x = a;
    set_pointee(&mut x);
    println!("through &mut i64: {} {}", lanes(x), lanes(a));

    let mut kept: Vec<i64> = Vec::new();
    for k in 0..3 {
        let c = a;
        vector_set_i32x4(c, 1, k);
        kept.push(c);
    }
    let mut acc = vector_splat_i32x4(0);
    let start = acc;
    for k in 0..4 {
        vector_set_i32x4(acc, k, k * 10 - 15);
    }
    println!("loops: {} {} {} {} {} {} {}", lanes(kept[0]), lanes(kept[1]), lanes(kept[2]), lanes(a),
             vector_get_i32x4(acc, 3), lanes(acc), lanes(start));

    let mut bump = || {
        vector_set_i32x4(x, 0, 77);
    };
    bump();
    println!("closure: {}", lanes(x));

    let wide = vector_make_u64x8(1, 2, 3, 4, 5, 6, 7, 8);
    let keep = wide;
    vector_set_u64x8(wide, 7, 80);
    let v8 = Vector::new(1, 2, 3, 4, 5, 6, 7, 8);
    let w8 = v8;
    Vector::set(w8, 50, 7);
    println!("other shapes: {} {} {} {}", vector_get_u64x8(wide, 7), vector_get_u64x8(keep, 7),
             Vector::get(v8, 7), Vector::get(w8, 7));
}
