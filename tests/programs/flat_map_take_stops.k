fn main() {
    let v = vec![1, 2, 3, 4];
    let a: Vec<i32> = v.iter().flat_map(|x| vec![*x, *x + 1]).take(5).collect();
    println!("{:?}", a);
    let w = vec![vec![1, 2], vec![3, 4], vec![5, 6]];
    let b: Vec<i32> = w.iter().flatten().take(3).cloned().collect();
    println!("{:?}", b);
    for x in v.iter().flat_map(|x| vec![*x, *x * 10]).take(3) {
        print!("{} ", x);
    }
    println!();
    let c: Vec<i32> = v.iter().flat_map(|x| vec![*x, *x * 10]).take_while(|y| *y < 20).collect();
    println!("{:?}", c);
    println!("{:?}", v.iter().flat_map(|x| vec![*x, *x * 10]).find(|y| *y > 15));
    println!("{:?}", v.iter().flat_map(|x| vec![*x, *x * 10]).position(|y| y == 20));
    println!("{}", w.iter().flatten().any(|y| *y == 4));
    println!("{}", w.iter().flatten().all(|y| *y < 4));
    let d: Vec<i32> = v.iter().take(2).flat_map(|x| vec![*x; 3]).collect();
    println!("{:?}", d);
    let e: Vec<i32> = v.iter().flat_map(|x| vec![*x, *x]).flat_map(|y| vec![y, -y]).take(6).collect();
    println!("{:?}", e);
    let s: i32 = w.iter().flatten().take(4).sum();
    println!("{}", s);
    let mut calls = 0;
    let f: Vec<i32> = v.iter().flat_map(|x| { calls += 1; vec![*x, *x] }).take(3).collect();
    println!("{:?} {}", f, calls);
    let g: Vec<i32> = v.iter().map(|x| Some(*x)).flatten().take(2).collect();
    println!("{:?}", g);
    let n = w.iter().flatten().take(5).count();
    println!("{}", n);
}
