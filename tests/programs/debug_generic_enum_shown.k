// `{:?}` of a generic enum's variant whose field has the enum's parameter
// for its type shows the field as the type argument says: a float, not its
// bits.
#[derive(Debug)]
enum Holder<T> { One(T), Nothing }

fn main() {
    let h: Holder<f64> = Holder::One(1.5);
    println!("{:?}", h);
    let made = Holder::One(-0.25);
    let none: Holder<f64> = Holder::Nothing;
    println!("{:?} {:?}", made, none);
}
