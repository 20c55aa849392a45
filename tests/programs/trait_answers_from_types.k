type Real = f64;
type Count = u32;

struct Point {
    x: i64,
}

fn describe<T>(label: &str) {
    println!("{}: integer {} float {}", label, trait::is_integer<T>, trait::is_floating_point<T>);
}

fn main() {
    println!("{} {} {}", trait::is_floating_point<f64>, trait::is_floating_point<f32>, trait::is_floating_point<i64>);
    println!("{} {} {}", trait::is_integer<f64>, trait::is_integer<u8>, trait::is_integer<usize>);
    println!("{} {} {}", trait::is_integer<bool>, trait::is_integer<char>, trait::is_integer<Point>);
    println!("{} {} {}", trait::is_same<i64, f64>, trait::is_same<i64, i64>, trait::is_same<i32, u32>);
    println!("{} {}", trait::is_same<Point, Point>, trait::is_same<Vec<i64>, Vec<f64>>);
    println!("{} {} {}", trait::is_floating_point<Real>, trait::is_integer<Count>, trait::is_same<Real, f64>);
    describe::<i32>("i32");
    describe::<f64>("f64");
    describe::<Point>("Point");
}
