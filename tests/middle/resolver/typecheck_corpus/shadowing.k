fn main() -> i64 {
    let x = 5;
    let x = x * 2;
    {
        let x = "inner";
        println(x);
    }
    let label = "count";
    let label = label.len();
    let y = {
        let z = x + 1;
        z * 2
    };
    println(y);
    x + label
}
