fn main() -> i64 {
    let c = host_mpsc_channel();
    host_mpsc_send(c, 20);
    host_mpsc_send(c, 22);
    host_mpsc_recv(c) + host_mpsc_recv(c)
}
