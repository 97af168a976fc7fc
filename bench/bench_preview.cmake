kw_add_benchmark(bench_preview LIBS kw_preview kw_print kw_widgets)
