kw_add_fuzzer(fuzz_text LIBS kw_auto)
