// A constant parameter's number is not inferred from an argument's type.
fn length<const N: usize>(a: [i32; N]) -> usize {
    N
}

fn main() {
    let a = [1, 2, 3];
    println!("{}", length(a));
}
