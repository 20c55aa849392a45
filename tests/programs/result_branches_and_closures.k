// Results built in the branches of an `if` or a `match`, or by a closure
// that chooses between `Ok` and `Err`, keep both sides' types; a closure
// type may carry `+ 'static`; `drop` ends a value's use early.
#[derive(Debug)]
struct Order {
    item: String,
    qty: u32,
}

fn check(o: &Order) -> Result<u32, String> {
    let r = if o.qty == 0 { Err(format!("{}: empty order", o.item)) } else { Ok(o.qty * 3) };
    r
}

fn validator(limit: u32) -> Box<dyn Fn(u32) -> Result<u32, String> + 'static> {
    Box::new(move |q| if q > limit { Err(format!("{} over {}", q, limit)) } else { Ok(limit - q) })
}

struct Rules {
    steps: Vec<Box<dyn Fn(i64) -> i64>>,
}

impl Rules {
    fn with(mut self, f: impl Fn(i64) -> i64 + 'static) -> Self {
        self.steps.push(Box::new(f));
        self
    }
}

fn main() {
    let orders = vec![
        Order { item: "bolt".to_string(), qty: 4 },
        Order { item: "nut".to_string(), qty: 0 },
        Order { item: "gear".to_string(), qty: 12 },
    ];
    let within = validator(10);
    for o in &orders {
        let checked = check(o);
        let limited = within(o.qty);
        let halved = checked.clone().and_then(|n| if n % 2 == 0 { Ok(n / 2) } else { Err(format!("{} is odd", n)) });
        println!("{:?} {:?} {:?} {:?}", checked, limited, halved, checked.as_ref().map(|n| n + 1));
    }
    let sign = |n: i64| match n {
        0 => Err("zero"),
        n if n < 0 => Ok(-1),
        _ => Ok(1),
    };
    println!("{:?} {:?} {:?}", sign(-7), sign(0), sign(3));
    let bad: Result<i32, String> = Err("no".to_string());
    println!("{:?} {}", bad.as_ref().err(), bad.as_ref().is_err());
    let rules = Rules { steps: Vec::new() }.with(|x| x + 1).with(move |x| x * 10);
    println!("{}", rules.steps.iter().fold(4, |acc, f| f(acc)));
    let big = vec![1, 2, 3];
    let total: i32 = big.iter().sum();
    drop(big);
    std::mem::drop(orders);
    println!("{}", total);
}
