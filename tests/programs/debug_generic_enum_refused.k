// `{:?}` of a generic enum's variant whose field has the enum's parameter
// for its type stops the compile, naming the field, instead of showing the
// value's bits as an integer.
#[derive(Debug)]
enum Holder<T> { One(T), Nothing }

fn main() {
    let h: Holder<f64> = Holder::One(1.5);
    println!("{:?}", h);
}
