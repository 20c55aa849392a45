fn main() {
    let a = [1, 2, 3];
    let b = [10, 20, 30];
    // the closures of either side run as each pair is made
    for (x, y) in a.iter().map(|v| { println!("m {}", v); v + 1 }).zip(b.iter()) {
        println!("pair {} {}", x, y);
    }
    for (x, y) in a.iter().zip(b.iter().map(|v| { println!("n {}", v); v / 10 })) {
        println!("pair {} {}", x, y);
    }
    let mut seen = Vec::new();
    for (i, s) in (0..).zip(a.iter().map(|v| { seen.push(*v); v * v })) {
        println!("{} {}", i, s);
    }
    println!("seen {:?}", seen);

    // chain and flat_map walked by `for`: the body sees each element first
    for x in (0..2).map(|v| { println!("c {}", v); v }).chain(5..7) {
        println!("x {}", x);
    }
    for x in a.iter().flat_map(|&v| { println!("fm {}", v); vec![v, v * 10] }) {
        if x == 2 { continue; }
        println!("fx {}", x);
    }
    let mut total = 0;
    for x in (1..4).map(|v| { println!("t {}", v); v }).chain((7..9).map(|v| { println!("u {}", v); v })) {
        total += x;
        if total > 10 { break; }
        println!("sum {}", total);
    }
    println!("total {}", total);
}
