fn main() {
    let bytes = vec![0x61u8, 0xff];
    match String::from_utf8(bytes) {
        Ok(s) => println!("{}", s),
        Err(e) => println!("{:?}", e),
    }
}
