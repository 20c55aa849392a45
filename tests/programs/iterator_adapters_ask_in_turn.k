fn main() {
    let v = vec![3, 1, 4, 1, 5];
    let mut it = v.iter().map(|x| {
        println!("double {}", x);
        x * 2
    });
    if let Some(first) = it.next() {
        println!("first {}", first);
    }
    let rest: Vec<i32> = it.collect();
    println!("rest {:?}", rest);

    let text = "  a \n b\n  c  ";
    let mut count = 0;
    let mut lines = text.lines().map(|l| {
        count += 1;
        l.trim()
    });
    let a = lines.next();
    println!("{:?}", a);
    for l in lines {
        println!("line {}", l);
    }
    println!("count {}", count);

    let mut odd_squares = (1..).map(|x| x * x).filter(|x| x % 2 == 1);
    println!("{:?}", odd_squares.nth(2));
    println!("{:?}", odd_squares.find(|x| *x > 100));
    let evens = (0..).step_by(2);
    let five: Vec<i64> = evens.take(5).collect();
    println!("{:?}", five);

    let mut steps = (1..=4).inspect(|x| println!("step {}", x));
    let pairs: Vec<(i32, i32)> = [10, 20].iter().cloned().zip(steps.by_ref()).collect();
    println!("{:?}", pairs);
    println!("{:?}", steps.next());

    let mut big = (1u64..u64::MAX).skip_while(|x| x * x < 50);
    println!("{:?} {:?}", big.next(), big.next());
    let mut q = (1..100).map(|x| { println!("look {}", x); x * 3 });
    let found = q.position(|x| x % 7 == 0);
    println!("{:?} then {:?}", found, q.next());
    let anyone = q.any(|x| x > 40);
    println!("{} {:?}", anyone, q.next());
}
