// Closures and function names kept in struct fields, given to methods,
// returned by closures, made in loops, and holding their own state.
struct Op {
    name: String,
    f: fn(i64) -> i64,
}

struct Account {
    balance: i64,
}

impl Account {
    fn apply(&self, rule: impl Fn(i64) -> i64) -> i64 {
        rule(self.balance)
    }
}

fn triple(x: i64) -> i64 { x * 3 }

fn make_counter() -> impl FnMut() -> i64 {
    let mut n = 0;
    move || {
        n += 1;
        n
    }
}

fn main() {
    let adder = |a: i64| move |b: i64| a + b;
    let add2 = adder(2);
    println!("{}", add2(3));
    let mut fns_total = 0;
    for i in 0..4 {
        let times = |x: i64| x * i;
        fns_total += times(10);
    }
    println!("{}", fns_total);
    let op = Op { name: String::from("triple"), f: triple };
    println!("{} {}", op.name, (op.f)(5));
    let acct = Account { balance: 250 };
    println!("{}", acct.apply(|b| b + 50));
    let mut counter = make_counter();
    counter();
    counter();
    println!("{}", counter());
    let label = String::from("n=");
    let show = |n: i64| format!("{}{}", label, n);
    println!("{}", show(7));
    let pick = |flag: bool| if flag { "yes" } else { "no" };
    println!("{} {}", pick(true), pick(false));
}
