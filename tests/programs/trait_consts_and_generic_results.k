// Associated constants of a trait (with and without a value), generic
// functions whose result type comes from a turbofish or from the `let`
// that receives it, `<Type as Trait>::item`, and orderings shown by `{:?}`.
use std::cmp::Ordering;

trait Currency {
    const CODE: &'static str;
    const DECIMALS: u32 = 2;
    fn from_minor(units: i64) -> Self;
    fn minor(&self) -> i64;
    fn show(&self) -> String {
        let scale = 10i64.pow(Self::DECIMALS);
        format!("{} {}.{:0width$}", Self::CODE, self.minor() / scale, self.minor() % scale, width = Self::DECIMALS as usize)
    }
}

#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
struct Euro { cents: i64 }
#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
struct Dinar { fils: i64 }

impl Currency for Euro {
    const CODE: &'static str = "EUR";
    fn from_minor(units: i64) -> Self { Euro { cents: units } }
    fn minor(&self) -> i64 { self.cents }
}
impl Currency for Dinar {
    const CODE: &'static str = "KWD";
    const DECIMALS: u32 = 3;
    fn from_minor(units: i64) -> Self { Dinar { fils: units } }
    fn minor(&self) -> i64 { self.fils }
}

fn parse_amount<C: Currency>(minor: i64) -> C { C::from_minor(minor) }
fn pair<C: Currency>(a: i64, b: i64) -> (C, C) { (C::from_minor(a), C::from_minor(b)) }
fn label<C: Currency>(c: &C) -> String { format!("[{}/{}] {}", C::CODE, C::DECIMALS, c.show()) }

fn main() {
    let e = parse_amount::<Euro>(1250);
    println!("{:?} {}", e, label(&e));
    let d: Dinar = parse_amount(7005);
    println!("{:?} {}", d, label(&d));
    let (lo, hi) = pair::<Euro>(99, 100);
    println!("{:?} < {:?}: {}", lo, hi, lo < hi);
    println!("{} {} {} {}", Euro::CODE, Euro::DECIMALS, Dinar::DECIMALS, <Dinar as Currency>::CODE);
    let z = <Euro as Currency>::from_minor(5);
    println!("{}", z.show());

    let order = e.cents.cmp(&lo.cents);
    println!("{:?} {:?} {:?}", order, lo.cents.cmp(&hi.cents), 3.cmp(&3));
    let orders: Vec<Ordering> = vec![Ordering::Less, Ordering::Equal, Ordering::Greater];
    println!("{:?}", orders);
    println!("{:?}", Some(order.reverse()));
}
