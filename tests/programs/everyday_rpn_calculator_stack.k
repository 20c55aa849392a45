fn eval_rpn(expr: &str) -> Result<i64, String> {
    let mut stack: Vec<i64> = Vec::new();
    for tok in expr.split_whitespace() {
        match tok {
            "+" | "-" | "*" | "/" => {
                let b = stack.pop().ok_or("stack underflow")?;
                let a = stack.pop().ok_or("stack underflow")?;
                let r = match tok {
                    "+" => a + b,
                    "-" => a - b,
                    "*" => a * b,
                    "/" => {
                        if b == 0 {
                            return Err("division by zero".to_string());
                        }
                        a / b
                    }
                    _ => 0,
                };
                stack.push(r);
            }
            num => {
                let n: i64 = num.parse().map_err(|_| format!("bad token {}", num))?;
                stack.push(n);
            }
        }
    }
    if stack.len() != 1 {
        return Err(format!("{} values left", stack.len()));
    }
    Ok(stack[0])
}

fn main() {
    let cases = ["3 4 + 2 *", "5 1 2 + 4 * + 3 -", "1 0 /", "2 +", "7 x *", "1 2 3", "-7 2 /", "-7 2 -"];
    for c in cases.iter() {
        match eval_rpn(c) {
            Ok(v) => println!("{:<20} = {}", c, v),
            Err(e) => println!("{:<20} ! {}", c, e),
        }
    }
    let mut stack = vec![1, 2, 3];
    let mut sum = 0;
    while let Some(top) = stack.pop() {
        sum += top;
        if top == 2 {
            stack.push(10);
        }
    }
    println!("sum {}", sum);
    println!("{}", -7 % 3);
    println!("{}", (-7i64).rem_euclid(3));
    println!("{}", 7 / -2);
}
