fn main() {
    let x = 5;
    let x = x * 2;
    {
        let x = x + 1;
        println!("inner {}", x);
        let x = "text";
        println!("inner str {}", x);
    }
    println!("outer {}", x);
    let mut total = 0;
    for i in 0..4 {
        let i = i * 10;
        let total2 = total + i;
        total = total2;
    }
    println!("total {}", total);
    let v = vec![1, 2, 3];
    let v: Vec<String> = v.iter().map(|n| n.to_string()).collect();
    println!("{}", v.concat());
    let s = "  42  ";
    let s = s.trim();
    let s: i32 = s.parse().unwrap();
    println!("{}", s + 1);
    let mut count = 0;
    let result = loop {
        count += 1;
        let count = count * 3;
        if count > 10 {
            break count;
        }
    };
    println!("count {} result {}", count, result);
    let y = if x > 5 { let x = 100; x + 1 } else { x };
    println!("y {} x {}", y, x);
    let pair = (1, 2.5);
    let (a, b) = pair;
    let (b, a) = (a, b);
    println!("{} {}", a, b);
    let mut n = 0u8;
    while n < 3 {
        let n2 = n;
        n += 1;
        let n = n2 as i32 - 10;
        print!("{} ", n);
    }
    println!();
    let opt = Some(3);
    if let Some(opt) = opt {
        println!("opt {}", opt + 1);
    }
    println!("{:?}", opt);
}
