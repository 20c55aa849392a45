// What a runtime function answers reaches the program: a send to a channel
// that does not exist is refused with -1, a channel holds 1,024 values and
// refuses the sends past them, and closing a reactor a second time fails.
fn main() {
    println!("unknown channel: {}", channel_send(999, 1));
    let c = host_mpsc_channel();
    let mut sent = 0;
    for i in 0..1100 {
        if channel_send(c, i) == 0 {
            sent += 1;
        }
    }
    println!("sent {} of 1100", sent);
    println!("received {} {}", channel_recv(c), channel_recv(c));
    println!("room again: {}", channel_send(c, 5));
    let r = reactor_create();
    println!("closed {} then {}", reactor_destroy(r), reactor_destroy(r));
}
