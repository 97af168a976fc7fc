kw_add_fuzzer(fuzz_expr LIBS kw_expr kw_platform_data)
