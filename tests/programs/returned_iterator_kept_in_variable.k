fn doubled() -> impl Iterator<Item = i64> {
    let i = (0..3).map(|x| x * 2);
    i
}

fn evens(v: &Vec<i64>) -> impl Iterator<Item = i64> + '_ {
    let it = v.iter().filter(|x| *x % 2 == 0).cloned();
    it
}

fn after_first() -> impl Iterator<Item = i64> {
    let mut it = (1..5).map(|x| x * x);
    it.next();
    it
}

fn shouted(s: &str) -> impl Iterator<Item = String> + '_ {
    let w = s.split(' ').map(|p| p.to_uppercase());
    return w;
}

fn main() {
    for x in doubled() {
        println!("{}", x);
    }
    let total: i64 = doubled().sum();
    println!("total {}", total);
    let v = vec![1, 2, 3, 4, 6];
    let e: Vec<i64> = evens(&v).collect();
    println!("{:?}", e);
    let rest: Vec<i64> = after_first().collect();
    println!("{:?}", rest);
    for w in shouted("ab cd") {
        println!("{}", w);
    }
}
