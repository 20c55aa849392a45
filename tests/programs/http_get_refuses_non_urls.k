fn main() -> i64 {
    let not_url = http_get("not a url");
    let not_http = http_get("file:///etc/hostname");
    not_url * 10 + not_http
}
