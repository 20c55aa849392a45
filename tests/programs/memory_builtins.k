// The memory built-ins work on the addresses they are given and never
// reach the C library's functions of the same names.
fn main() {
    let mut a = 1;
    let mut b = 2;
    swap(&mut a, &mut b);
    println(a);
    println(b);
    let arr = [10, 20, 30];
    println(read(arr));
    write(arr, 42);
    println(arr[0]);
    println(replace(arr, 7));
    println(arr[0]);
    let dst = [0, 0, 0];
    copy(dst, arr, 3);
    println(dst[2]);
    println(size_of::<i32>());
    println(size_of::<u8>());
    println(size_of::<i64>());
    println(is_null(null()));
    println(is_null(arr));
}
