kw_add_fuzzer(fuzz_kwr LIBS kw_report)
