fn main() {
    let v = vec![3, 1, 4, 1, 5, 9, 2, 6];
    let s: i32 = v.iter().map(|x| { println!("map {}", x); x * 2 }).filter(|x| { println!("filter {}", x); *x > 4 }).take(3).sum();
    println!("sum {}", s);
    let found = v.iter().inspect(|x| println!("saw {}", x)).find(|x| **x > 4);
    println!("{:?}", found);
    let any = (1..10).map(|x| { println!("m {}", x); x * x }).any(|x| x > 10);
    println!("{}", any);
    let all = v.iter().all(|x| { println!("all {}", x); *x < 5 });
    println!("{}", all);
    let pos = v.iter().position(|&x| x == 5);
    println!("{:?}", pos);
    let mut it = (0..5).map(|x| { println!("lazy {}", x); x + 100 });
    println!("first {:?}", it.next());
    println!("second {:?}", it.next());
    for y in it { println!("rest {}", y); }
    let n = v.iter().filter(|x| **x % 2 == 1).count();
    println!("count {}", n);
    let f = v.iter().fold(0, |acc, x| { println!("fold {} {}", acc, x); acc + x });
    println!("fold {}", f);
    let fm = v.iter().find_map(|&x| if x > 4 { Some(x * 10) } else { None });
    println!("{:?}", fm);
    let r = v.iter().copied().reduce(|a, b| a.max(b));
    println!("{:?}", r);
    let l = v.iter().last();
    println!("{:?}", l);
    let nth = v.iter().nth(3);
    println!("{:?} {:?}", nth, v.iter().nth(30));
    v.iter().take(2).for_each(|x| println!("each {}", x));
    let p: i64 = (1..=5).product();
    println!("prod {}", p);
}
