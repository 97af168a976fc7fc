kw_add_benchmark(bench_export OWN_MAIN LIBS kw_export kw_print kw_widgets)
