// `println(x)` without the `!` prints one number, float or text: an option,
// a vector or a tuple would print as its address, and a second argument
// would not print at all.
fn main() {
    let mut stack = vec![1, 2];
    println(stack.len());
    println(stack.pop());
    println(stack);
    println((1, 2));
    println(3, 4);
}
