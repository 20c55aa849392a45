// A generic struct keeps the type arguments of its fields through generic
// functions: what goes in as a bool, a float, text, a struct or a nested
// generic comes out as one.
#[derive(Debug, Clone, PartialEq)]
struct P<Y> { y: Y }
#[derive(Debug, Clone, Copy, PartialEq)]
struct Pt { x: i32, w: u8 }
#[derive(Debug, Clone)]
struct Pair<A, B> { a: A, b: B }

fn id<T>(p: P<T>) -> P<T> { p }
fn wrap<T>(y: T) -> P<T> { P { y } }
fn inner<T: Clone>(p: &P<P<T>>) -> T { p.y.y.clone() }
fn swap<A, B>(p: Pair<A, B>) -> Pair<B, A> { Pair { a: p.b, b: p.a } }
fn first<A: Clone, B>(p: &Pair<A, B>) -> A { p.a.clone() }
fn lift<T>(t: (T, u8)) -> P<T> { P { y: t.0 } }

fn main() {
    println!("{} {}", id(P { y: true }).y, id(P { y: 2.5 }).y);
    println!("{} {:?}", id(P { y: String::from("text") }).y, id(P { y: Pt { x: -3, w: 250 } }).y);
    println!("{} {} {}", id(P { y: u64::MAX }).y, id(P { y: 200u8 }).y.wrapping_add(100), id(P { y: i8::MIN }).y);
    println!("{} {:?}", wrap(1.5f64).y * 2.0, wrap('z'));
    let n = P { y: P { y: false } };
    println!("{} {:?}", inner(&n), id(P { y: P { y: 0.25 } }).y.y);
    let s = swap(Pair { a: 7u8, b: "seven" });
    println!("{} {} {}", s.a, s.b, s.b.wrapping_mul(2));
    println!("{:?} {}", swap(Pair { a: 1.5, b: true }), first(&Pair { a: -0.5, b: 'q' }));
    println!("{} {}", lift((0.125, 3)).y, lift((true, 1)).y);
    let ps: Vec<P<f64>> = vec![wrap(0.5), wrap(1.25)];
    let total: f64 = ps.iter().map(|p| id(p.clone()).y).sum();
    println!("{}", total);
}
