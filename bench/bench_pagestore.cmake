kw_add_benchmark(bench_pagestore LIBS kw_auto kw_print kw_widgets)
