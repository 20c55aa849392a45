enum Expr {
    Num(i64),
    Add(Expr, Expr),
    Mul(Expr, Expr),
    Neg(Expr),
}

fn eval(e: Expr) -> i64 {
    match e {
        Expr::Num(n) => n,
        Expr::Add(a, b) => eval(a) + eval(b),
        Expr::Mul(a, b) => eval(a) * eval(b),
        Expr::Neg(x) => -eval(x),
    }
}

fn depth(e: &Expr) -> i64 {
    match e {
        Expr::Num(_) => 1,
        Expr::Add(a, b) | Expr::Mul(a, b) => {
            let l = depth(a);
            let r = depth(b);
            if l > r { l + 1 } else { r + 1 }
        }
        Expr::Neg(x) => depth(x) + 1,
    }
}

fn main() -> i64 {
    let e = Expr::Add(Expr::Num(2), Expr::Mul(Expr::Num(3), Expr::Neg(Expr::Num(4))));
    println(eval(e));
    println(depth(&e));
    let same = Expr::Add(Expr::Num(2), Expr::Mul(Expr::Num(3), Expr::Neg(Expr::Num(4))));
    if e == same { println("equal trees"); }
    let other = Expr::Add(Expr::Num(2), Expr::Num(3));
    if e != other { println("different trees"); }
    eval(e)
}
