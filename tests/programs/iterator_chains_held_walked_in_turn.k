fn main() {
    // a held filter asked for elements one at a time
    let mut e = (1..10).filter(|&n| {
        println!("test {}", n);
        n % 2 == 0
    });
    println!("first {:?}", e.next());
    println!("second {:?}", e.next());
    for x in e.by_ref().take(2) {
        println!("loop {}", x);
    }
    let rest: Vec<i32> = e.collect();
    println!("rest {:?}", rest);

    // an endless source is asked for what is needed only
    let mut evens = (1u32..u32::MAX).filter(|n| n % 2 == 0);
    println!("{:?} {:?}", evens.next(), evens.next());
    let mut squares = (1u64..).map(|n| n * n);
    let small: Vec<u64> = squares.by_ref().take_while(|&s| s < 30).collect();
    println!("{:?} then {:?}", small, squares.next());

    // a map over a vector that pushes into a log, walked by while let
    let words = vec!["a", "bb", "ccc"];
    let mut log: Vec<usize> = Vec::new();
    let mut lens = words.iter().map(|w| {
        println!("measure {}", w);
        w.len()
    });
    while let Some(n) = lens.next() {
        println!("got {}", n);
        log.push(n);
        if n == 2 { break; }
    }
    println!("log {:?}", log);
    let mut en = words.iter().enumerate().inspect(|(i, w)| println!("see {} {}", i, w)).skip(1);
    println!("{:?}", en.next());
    for (i, w) in en { println!("for {} {}", i, w); }
}
