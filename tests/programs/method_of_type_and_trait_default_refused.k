// A trait's default method beside the type's own method of that name.
trait Named {
    fn name(&self) -> String { String::from("default") }
}

struct Q;

impl Q {
    fn name(&self) -> String { String::from("own") }
}

impl Named for Q {}

fn via<T: Named>(t: &T) -> String { t.name() }

fn main() {
    let q = Q;
    println!("{} {}", q.name(), via(&q));
}
