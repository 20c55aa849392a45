// Array literals whose value never leaves their function share one storage
// per call, released when the call returns: a million rounds of a
// thousand-element literal run in constant memory, as does a variable
// written with a new literal on every round, even one that reads the value
// it replaces. Literals that leave (returned, kept in a struct, held by a
// second variable) keep blocks of their own and their values.
struct Holder { a: [i64; 300] }

fn filled(n: i64) -> [i64; 300] {
    [n; 300]
}

fn wrap(a: [i64; 300]) -> Holder {
    Holder { a: a }
}

// Each call's literal is its own, also while deeper calls run.
fn depth(n: i64) -> i64 {
    let a = [n; 300];
    if n == 0 {
        return a[0];
    }
    depth(n - 1) + a[299]
}

fn early(stop: bool) -> i64 {
    if stop {
        return 7;
    }
    let a = [1; 300];
    a[5] + a[299]
}

fn main() -> i64 {
    let mut s = 0;
    let mut i = 0;
    while i < 1000000 {
        let a = [i; 1000];
        s = s + a[999];
        i = i + 1;
    }
    println(s);

    let mut b = [0; 300];
    let mut c = [0, 1];
    let mut k = 0;
    while k < 100000 {
        b = [b[299] + 1; 300];
        c = [c[1], c[0] + 1];
        k = k + 1;
    }
    println(b[0] + b[299]);
    println(c[0] * 1000 + c[1]);

    let x = filled(3);
    let y = filled(4);
    println(x[0] + y[299]);

    let mut kept = [0; 300];
    let mut boxed = wrap([0; 300]);
    k = 0;
    while k < 3 {
        let t = [k + 1; 300];
        if k == 1 {
            kept = t;
        }
        if k == 2 {
            boxed = wrap(t);
        }
        k = k + 1;
    }
    let inner = Holder { a: [5; 300] };
    let again = Holder { a: [6; 300] };
    println(kept[0] + kept[299]);
    println(boxed.a[0] + boxed.a[299]);
    println(inner.a[299] * 10 + again.a[0]);

    println(depth(100));
    println(early(true) + early(false));
    0
}
