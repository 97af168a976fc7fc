kw_add_fuzzer(fuzz_pgx LIBS kw_print kw_widgets)
