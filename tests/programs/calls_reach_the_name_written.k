// A call reaches the function of the name it writes, whatever functions
// are named like it with an argument count after: `step(5)` runs `step`,
// not `step_1`, for free functions, methods, paths, generics and function
// values alike.
fn step(x: i64) -> i64 { x + 1 }
fn step_1(x: i64) -> i64 { x * 100 }
fn area(w: i64, h: i64) -> i64 { w * h }
fn area_2(w: i64, h: i64) -> i64 { w + h + 1000 }
fn area_1(x: i64) -> i64 { x + 2 }
fn flush(v: i64) -> i64 { v * 2 }
fn flush_1(v: i64) -> i64 { v * 21 }
fn get() -> i64 { 7 }
fn get_0() -> i64 { 70 }
fn same<T: Copy>(x: T) -> T { x }
fn same_1<T: Copy>(_x: T) -> i64 { -1 }

struct S { w: i64 }
impl S {
    fn area(&self) -> i64 { self.w * self.w }
    fn step(&self, by: i64) -> i64 { self.w + by }
}

mod geo {
    pub fn area(w: i64) -> i64 { w * 3 }
    pub fn area_1(w: i64) -> i64 { w * 4 }
}

fn apply(f: fn(i64) -> i64, x: i64) -> i64 { f(x) }

fn main() {
    let s = S { w: 3 };
    let by_value: fn(i64) -> i64 = step;
    let cases: [(&str, i64); 14] = [
        ("step(5)", step(5)),
        ("step_1(5)", step_1(5)),
        ("area(3, 4)", area(3, 4)),
        ("area_2(3, 4)", area_2(3, 4)),
        ("area_1(1)", area_1(1)),
        ("flush(5)", flush(5)),
        ("flush_1(5)", flush_1(5)),
        ("get()", get()),
        ("get_0()", get_0()),
        ("same(4)", same(4)),
        ("s.area()", s.area()),
        ("s.step(1)", s.step(1)),
        ("geo::area(2)", geo::area(2)),
        ("apply(step, 9)", apply(step, 9) + by_value(0) * 1000),
    ];
    for (text, value) in cases.iter() {
        println!("{} = {}", text, value);
    }
    println!("same_1(4) = {}", same_1(4));
    println!("geo::area_1(2) = {}", geo::area_1(2));
    println!("S::area(&s) = {}", S::area(&s));
}
