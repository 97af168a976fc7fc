kw_add_fuzzer(fuzz_emf LIBS kw_print kw_widgets)
