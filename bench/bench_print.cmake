kw_add_benchmark(bench_print LIBS kw_print kw_widgets)
