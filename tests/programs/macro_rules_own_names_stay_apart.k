// Names a macro's own text binds are not the caller's names.
macro_rules! double {
    ($e:expr) => {{
        let x = 2;
        $e * x
    }};
}

macro_rules! sum_to {
    ($n:expr) => {{
        let mut total = 0;
        for i in 1..=$n {
            total += i;
        }
        total
    }};
}

macro_rules! first_or {
    ($o:expr, $d:expr) => {
        match $o {
            Some(v) => v,
            None => $d,
        }
    };
}

macro_rules! apply {
    ($f:expr, $a:expr) => {{
        let f = $f;
        let y = $a;
        f(y)
    }};
}

macro_rules! show {
    ($e:expr) => {{
        let value = $e;
        println!("value={value} twice={}", value * 2);
    }};
}

fn main() {
    let x = 10;
    println!("{}", double!(x + 1));
    let total = 100;
    let i = 7;
    println!("{} {}", sum_to!(i), total + sum_to!(3));
    let v = 5;
    println!("{}", first_or!(None::<i64>, v * 2));
    println!("{}", first_or!(Some(v), 0));
    let y = 3;
    let f = 4;
    println!("{}", apply!(|n: i64| n + y + f, y * 10));
    let value = 6;
    show!(value + 1);
    println!("{} {} {} {}", x, total, i, value);
}
