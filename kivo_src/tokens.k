// Token codes: a token is its number when it is 0 or more, else one of these.
const PLUS: i64 = -1;
const TIMES: i64 = -2;
const OPEN: i64 = -3;
const CLOSE: i64 = -4;
const END: i64 = -5;
