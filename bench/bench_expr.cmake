kw_add_benchmark(bench_expr LIBS kw_expr)
