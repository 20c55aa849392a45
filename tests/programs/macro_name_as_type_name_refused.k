// A macro that writes its name argument as the name of a struct is
// refused by that argument's name: the struct would be declared under a
// name the program never wrote.
macro_rules! holder {
    ($t:ident) => { struct $t { v: i64 } };
}

holder!(Boxed);

fn main() {
    let c = Boxed { v: 4 };
    println!("{}", c.v);
}
