// An expression tree of boxed nodes, simplified and evaluated by matching:
// `as_ref()` of a box borrows the node it holds, so a tuple of two of them
// is matched by their variants.
#[derive(Debug, Clone)]
enum Expr {
    Num(i64),
    Var(String),
    Neg(Box<Expr>),
    Add(Box<Expr>, Box<Expr>),
    Mul(Box<Expr>, Box<Expr>),
}

use Expr::*;

fn eval(e: &Expr, x: i64) -> i64 {
    match e {
        Num(n) => *n,
        Var(name) if name == "x" => x,
        Var(_) => 0,
        Neg(inner) => -eval(inner, x),
        Add(a, b) => eval(a, x) + eval(b, x),
        Mul(a, b) => match (a.as_ref(), b.as_ref()) {
            (Num(0), _) | (_, Num(0)) => 0,
            (l, r) => eval(l, x) * eval(r, x),
        },
    }
}

fn simplify(e: Expr) -> Expr {
    match e {
        Add(a, b) => match (simplify(*a), simplify(*b)) {
            (Num(0), other) | (other, Num(0)) => other,
            (Num(p), Num(q)) => Num(p + q),
            (l, r) => Add(Box::new(l), Box::new(r)),
        },
        Mul(a, b) => match (simplify(*a), simplify(*b)) {
            (Num(0), _) | (_, Num(0)) => Num(0),
            (Num(1), other) | (other, Num(1)) => other,
            (l, r) => Mul(Box::new(l), Box::new(r)),
        },
        Neg(inner) => match simplify(*inner) {
            Num(n) => Num(-n),
            Neg(twice) => *twice,
            other => Neg(Box::new(other)),
        },
        leaf => leaf,
    }
}

fn show(e: &Expr) -> String {
    match e {
        Num(n) if *n < 0 => format!("({})", n),
        Num(n) => n.to_string(),
        Var(v) => v.clone(),
        Neg(inner) => format!("-{}", show(inner)),
        Add(a, b) => format!("({} + {})", show(a), show(b)),
        Mul(a, b) => format!("{} * {}", show(a), show(b)),
    }
}

fn main() {
    let x = || Box::new(Var("x".to_string()));
    let trees = vec![
        Add(Box::new(Mul(Box::new(Num(3)), x())), Box::new(Neg(Box::new(Num(-4))))),
        Mul(Box::new(Var("y".to_string())), Box::new(Num(0))),
        Add(Box::new(Num(0)), Box::new(Mul(Box::new(Num(1)), x()))),
        Neg(Box::new(Neg(Box::new(Add(Box::new(Num(2)), Box::new(Num(5))))))),
    ];
    for t in trees {
        let before = show(&t);
        let value = eval(&t, 5);
        let s = simplify(t);
        println!("{} = {} -> {} = {}", before, value, show(&s), eval(&s, 5));
    }
}
