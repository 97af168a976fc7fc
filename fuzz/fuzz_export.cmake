kw_add_fuzzer(fuzz_export LIBS kw_export kw_print kw_widgets)
