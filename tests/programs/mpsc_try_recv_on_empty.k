// A try on an empty channel gives 0 at once; a sent value is taken once.
fn main() -> i64 {
    let c = host_mpsc_channel();
    println(host_mpsc_try_recv(c));
    host_mpsc_send(c, 7);
    host_mpsc_send(c, 8);
    println(host_mpsc_try_recv(c));
    println(host_mpsc_recv(c));
    println(host_mpsc_try_recv(c));
    0
}
