fn main() {
    let rows = vec!["1 2 3", "4 5", "6"];
    for row in rows.iter() {
        let mut nums = row.split(' ').map(|t| {
            println!("  parse {}", t);
            t.parse::<i32>().unwrap()
        });
        while let Some(n) = nums.next() {
            println!("n {}", n);
            if n == 4 {
                break;
            }
        }
    }

    let mut picked = (10..).step_by(5).enumerate().skip(1).inspect(|(i, v)| println!("see {} {}", i, v));
    println!("{:?}", picked.next());
    println!("{:?}", picked.next());

    let word = "hello";
    let mut up = word.chars().map(|c| {
        println!("upper {}", c);
        c.to_ascii_uppercase()
    });
    if let Some(c) = up.next() {
        println!("got {}", c);
    }
    let more: String = up.take(2).collect();
    println!("{}", more);

    let mut log = Vec::new();
    let mut fm = "a=1;b=x;c=3".split(';').filter_map(|kv| {
        log.push(kv.len());
        let k = &kv[0..1];
        kv[2..].parse::<i32>().ok().map(|n| (k.to_string(), n))
    });
    let first = fm.next();
    println!("{:?}", first);
    let total: i32 = fm.map(|(_, n)| n).sum();
    println!("total {}", total);
    println!("log {:?}", log);

    let mut odd = (1..).filter(|x| {
        println!("odd? {}", x);
        x % 2 == 1
    });
    let mut branch = 0;
    if odd.next() == Some(1) {
        branch = 1;
    }
    println!("branch {}", branch);
    let firsts: Vec<i32> = odd.by_ref().take(2).collect();
    println!("{:?} {:?}", firsts, odd.next());
    let c = (1..6).map(|x| { println!("c {}", x); x });
    let n = c.count();
    println!("count {}", n);
    let mut m = [4, 9, 2].iter().map(|x| { println!("m {}", x); x * 2 });
    m.next();
    println!("{:?}", m.max());
}
