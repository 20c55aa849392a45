use std::fmt;
use std::string::FromUtf8Error;

#[derive(Debug)]
enum DecodeError { BadText(String), Empty }

impl From<FromUtf8Error> for DecodeError {
    fn from(e: FromUtf8Error) -> Self { DecodeError::BadText(e.to_string()) }
}

impl fmt::Display for DecodeError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            DecodeError::BadText(m) => write!(f, "bad text: {}", m),
            DecodeError::Empty => write!(f, "empty"),
        }
    }
}

// Undoes a byte-wise shift, then reads the bytes back as text.
fn decode(packet: &[u8], key: u8) -> Result<String, DecodeError> {
    if packet.is_empty() { return Err(DecodeError::Empty); }
    let bytes: Vec<u8> = packet.iter().map(|b| b.wrapping_sub(key)).collect();
    let text = String::from_utf8(bytes)?;
    Ok(text)
}

fn main() {
    let message = "héllo, wörld";
    let packet: Vec<u8> = message.bytes().map(|b| b.wrapping_add(3)).collect();
    for (name, data, key) in [("good", packet.clone(), 3u8), ("wrong key", packet.clone(), 5), ("empty", vec![], 3)] {
        match decode(&data, key) {
            Ok(s) => println!("{}: {} ({} chars)", name, s, s.chars().count()),
            Err(e) => println!("{}: {}", name, e),
        }
    }
    let cases: Vec<&[u8]> = vec![b"plain", &[0x68, 0xc3, 0xa9], &[0x61, 0xe2, 0x82], &[0x61, 0xff, 0x62]];
    for bytes in cases {
        match std::str::from_utf8(bytes) {
            Ok(s) => println!("ok {}", s),
            Err(e) => println!("error: {} / lossy {}", e, String::from_utf8_lossy(bytes)),
        }
    }
    let mut word = b"kivo".to_vec();
    word.reverse();
    println!("{}", String::from_utf8(word).unwrap().to_uppercase());
}
