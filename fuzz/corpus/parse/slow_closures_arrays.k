return {
let a = |x, y|usM(t|x, y|usM(::MMMMM26nu||||||||turait::Mo_ = [2,trMMM2||||||||||turmacro_ = [2,trMMMMMM26nu||||||||turait::MMMMM26nu||||||turmacro_ = [2,trMMMMMM26nu||||||||turait::MMMMM26nu||||||||turait::Mo_ = [2,trMMM2||||||turait::MM, y|usM(::MMMMM26nu||||||||turait::MMMMM26nuMMMM26nu||||||||turmacro_ = [2,trMMM26nu||||||||turmacro_ = [' e(1
 || 