kw_add_benchmark(bench_auto LIBS kw_auto kw_print kw_widgets)
