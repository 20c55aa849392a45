fn arm_binding(v: i64) -> i64 {
    let n = 100;
    let got = match v {
        n if n > 5 => n,
        _ => 0,
    };
    got + n
}

fn main() -> i64 {
    let x = 1;
    {
        let x = 2;
        println(x);
    }
    println(x);
    if x == 1 {
        let x = 30;
        println(x);
    } else {
        let x = 40;
        println(x);
    }
    println(x);
    let i = 100;
    let mut sum = 0;
    for i in 0..3 {
        sum = sum + i;
    }
    println(i);
    println(sum);
    let y = 5;
    let y = y + 1;
    let y = y * 2;
    println(y);
    let mut total = 0;
    let k = 7;
    while total < 3 {
        let k = total;
        total = total + 1;
        println(k);
    }
    println(k);
    println(arm_binding(9));
    let z = 10;
    let w = { let z = z + 5; z * 2 };
    println(w);
    println(z);
    let opt = Some(3);
    let v = 50;
    if let Some(v) = opt { println(v); }
    println(v);
    x + i + y
}
