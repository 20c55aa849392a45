// `&str` and `String` are both held as text, so `From<&str>` and
// `From<String>` on one type cannot be told apart by the value.
#[derive(Debug)]
enum Label {
    Borrowed(String),
    Owned(String),
}

impl From<&str> for Label {
    fn from(s: &str) -> Self {
        Label::Borrowed(s.to_string())
    }
}

impl From<String> for Label {
    fn from(s: String) -> Self {
        Label::Owned(s)
    }
}

fn main() {
    println!("{:?}", Label::from("a"));
}
