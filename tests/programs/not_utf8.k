// Text that is not UTF-8: ÿ
