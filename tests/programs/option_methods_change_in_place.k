// Methods that change an option where it is kept: take, replace, insert,
// get_or_insert_with and as_mut, on variables and on struct fields.
struct Cache {
    value: Option<i64>,
    hits: i64,
}

impl Cache {
    fn get(&mut self) -> i64 {
        self.hits += 1;
        *self.value.get_or_insert_with(|| 40 + 2)
    }
    fn reset(&mut self) -> Option<i64> {
        self.value.take()
    }
}

// A write through the reference `as_mut` gives reaches the option.
fn bump(x: Option<&mut i32>) {
    if let Some(v) = x {
        *v += 1;
    }
}

fn clear(o: &mut Option<i32>) -> Option<i32> {
    o.take()
}

fn main() {
    let mut slot: Option<i32> = Some(3);
    let old = slot.take();
    println!("{} {}", old.unwrap(), slot.is_none());
    let prev = slot.replace(8);
    println!("{} {}", prev.is_none(), slot.unwrap());
    let before = slot;
    *slot.insert(10) += 1;
    println!("{} {}", slot.unwrap(), before.unwrap());

    bump(slot.as_mut());
    println!("{}", slot.unwrap());
    let cleared = clear(&mut slot);
    println!("{} {}", cleared.unwrap(), slot.is_none());
    slot = Some(11);

    let mut counter: Option<i64> = None;
    *counter.get_or_insert_with(|| 0) += 5;
    *counter.get_or_insert_with(|| 100) += 5;
    println!("{}", counter.unwrap());

    let mut scaled: Option<f64> = Some(1.5);
    if let Some(x) = scaled.as_mut() {
        *x *= 4.0;
    }
    println!("{}", scaled.unwrap());

    let mut c = Cache { value: None, hits: 0 };
    println!("{} {}", c.get(), c.get());
    println!("{:?} {}", c.reset().is_some(), c.value.is_none());
    println!("hits {}", c.hits);
}
