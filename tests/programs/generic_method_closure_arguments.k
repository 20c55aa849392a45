// A closure given to a method of a generic type receives values of the
// instance's own type: floats, text, structs, through `&F`, `F` and `FnMut`.
#[derive(Debug, Clone)]
struct Pt { x: f64, y: f64 }

struct W<T> { value: T }
impl<T> W<T> {
    fn each<F: Fn(&T)>(&self, f: &F) { f(&self.value) }
    fn with<F: Fn(&T)>(&self, f: F) { f(&self.value) }
    fn change<F: FnMut(&mut T)>(&mut self, mut f: F) { f(&mut self.value) }
}

struct Pair<A, B> { a: A, b: B }
impl<A, B> Pair<A, B> {
    fn both<F: Fn(&A, &B)>(&self, f: F) { f(&self.a, &self.b) }
}

fn main() {
    let w = W { value: 4.5 };
    w.each(&|x| println!("{}", x));
    w.with(|x| println!("{:.2}", x));
    let n = W { value: 7 };
    n.with(|x| println!("{}", x));
    let s = W { value: String::from("text") };
    s.each(&|t| println!("{} {}", t, t.len()));
    let p = W { value: Pt { x: 1.5, y: -2.0 } };
    p.with(|q| println!("{:?} {}", q, q.x + q.y));
    let mut m = W { value: 2.25 };
    m.change(|v| *v *= 2.0);
    println!("{}", m.value);
    let pair = Pair { a: 0.5, b: String::from("b") };
    pair.both(|a, b| println!("{} {}", a, b));
}
