fn f() -> string[identity:read+write] { let v: Vec<Vec<[i32; 4]>> = x; é @ //c
}
﻿