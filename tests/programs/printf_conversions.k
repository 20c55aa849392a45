// printf reads each argument by its conversion: text, integers, a float
// handed over as the double it is, a character and a literal percent sign.
fn main() {
    let name = "kivo";
    let ratio = 2.5;
    println!("before");
    printf("%s %d %5.2f %x %c %%\n", name, 42, ratio, 255, 'A');
    println!("after");
}
